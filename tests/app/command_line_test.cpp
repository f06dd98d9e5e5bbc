/*
 * Feeds whole command lines to ParseCommandLine and checks the action chosen and the exact error
 * text, then, for lines without an error, fields that were filled. A row of a case table is one
 * run: its words, an environment value or valdrek.ini text where the test has one, and what must
 * come out. The user base and history fields of a CommandLine hold what the command line itself
 * said; RunSettingsOf then weighs them against the environment and the node's settings.
 * Environment variables belong to the whole process, so they are set before the parse and cleared
 * afterwards.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Words come by value because argv points into them. The program name goes in first, since an
// insertion after the pointers are taken could move the strings. argv ends in a null pointer that
// the count leaves out. The words are gone on return, so a CommandLine must not keep pointers to
// them. Without a second argument the node has no settings.
CommandLine Parse(std::vector<std::string> words, const NodeSettingsRead& node = {}) {
  words.insert(words.begin(), "valdrek");
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return ParseCommandLine(static_cast<int>(words.size()), argv.data(), node);
}

std::string Label(const std::vector<std::string>& words) {
  std::string label;
  for (const std::string& word : words) label += word + " ";
  return label;
}

using Action = CommandLine::Action;

// Parsed, with its action and error checked; the rest is the caller's to check.
CommandLine ParsedAs(const std::vector<std::string>& words, Action chosen, const std::string& error) {
  const CommandLine line = Parse(words);
  EXPECT_EQ(line.Chosen, chosen) << Label(words);
  EXPECT_EQ(line.Error, error) << Label(words);
  return line;
}

TEST(CommandLine, ArgumentCases) {
  struct Case {
    std::vector<std::string> Words;
    Action Chosen;
    std::string Error;
    std::optional<std::string> DropFile;
    DropFileKind Kind;
    std::optional<std::string> Line;
  };
  // With no drop file the kind stays Dorinfo. The kind comes from the last part of the path,
  // whatever its case, so dorinfoa.def and node1/door32.sys are both known. Of two --line options
  // the later wins, here fd:4, and options may follow the drop file. After -- a word that begins
  // with a dash is a drop file. -V and -h together show the help, but help does not excuse a bad
  // drop file: --help CHAIN.TXT is still an error.
  const std::vector<Case> cases = {
      {{}, Action::RunDoor, "", std::nullopt, DropFileKind::Dorinfo, std::nullopt},
      {{"--help"}, Action::ShowHelp, "", std::nullopt, DropFileKind::Dorinfo, std::nullopt},
      {{"-V"}, Action::ShowVersion, "", std::nullopt, DropFileKind::Dorinfo, std::nullopt},
      {{"-Vh"}, Action::ShowHelp, "", std::nullopt, DropFileKind::Dorinfo, std::nullopt},
      {{"/bbs/node2/DORINFO2.DEF"},
       Action::RunDoor,
       "",
       "/bbs/node2/DORINFO2.DEF",
       DropFileKind::Dorinfo,
       std::nullopt},
      {{"dorinfoa.def"}, Action::RunDoor, "", "dorinfoa.def", DropFileKind::Dorinfo, std::nullopt},
      {{"node1/door32.sys"}, Action::RunDoor, "", "node1/door32.sys", DropFileKind::Door32, std::nullopt},
      {{"DOOR.SYS"}, Action::RunDoor, "", "DOOR.SYS", DropFileKind::DoorSys, std::nullopt},
      {{"--line", "tcp:127.0.0.1:2323", "DOOR32.SYS"},
       Action::RunDoor,
       "",
       "DOOR32.SYS",
       DropFileKind::Door32,
       "tcp:127.0.0.1:2323"},
      {{"DOOR.SYS", "--line=stdio,telnet"}, Action::RunDoor, "", "DOOR.SYS", DropFileKind::DoorSys, "stdio,telnet"},
      {{"--line", "fd:3", "--line", "fd:4"}, Action::RunDoor, "", std::nullopt, DropFileKind::Dorinfo, "fd:4"},
      {{"--", "-x/DOOR.SYS"}, Action::RunDoor, "", "-x/DOOR.SYS", DropFileKind::DoorSys, std::nullopt},
      {{"--bogus"},
       Action::UsageError,
       "unrecognized option '--bogus'",
       std::nullopt,
       DropFileKind::Dorinfo,
       std::nullopt},
      {{"-x"}, Action::UsageError, "invalid option -- 'x'", std::nullopt, DropFileKind::Dorinfo, std::nullopt},
      {{"--line"},
       Action::UsageError,
       "option '--line' requires an argument",
       std::nullopt,
       DropFileKind::Dorinfo,
       std::nullopt},
      {{"--line", "modem:1"},
       Action::UsageError,
       "--line: unknown channel 'modem:1'",
       std::nullopt,
       DropFileKind::Dorinfo,
       std::nullopt},
      {{"DOOR32.SYS", "dorinfo1.def"},
       Action::UsageError,
       "a second drop file 'dorinfo1.def'",
       std::nullopt,
       DropFileKind::Dorinfo,
       std::nullopt},
      {{"CHAIN.TXT"},
       Action::UsageError,
       "'CHAIN.TXT' is not a drop file the door reads (DORINFOn.DEF, DOOR32.SYS or DOOR.SYS)",
       std::nullopt,
       DropFileKind::Dorinfo,
       std::nullopt},
      {{"--help", "CHAIN.TXT"},
       Action::UsageError,
       "'CHAIN.TXT' is not a drop file the door reads (DORINFOn.DEF, DOOR32.SYS or DOOR.SYS)",
       std::nullopt,
       DropFileKind::Dorinfo,
       std::nullopt},
  };
  for (const Case& c : cases) {
    const std::string label = Label(c.Words);
    const CommandLine line = ParsedAs(c.Words, c.Chosen, c.Error);
    // For a usage error the rows fill the remaining columns with empty values that mean nothing;
    // what the fields hold then is not tested.
    if (c.Chosen == Action::UsageError) continue;
    EXPECT_EQ(line.DropFile, c.DropFile) << label;
    EXPECT_EQ(line.Kind, c.Kind) << label;
    EXPECT_EQ(line.Line, c.Line) << label;
  }
}

TEST(CommandLine, ExportCases) {
  struct Case {
    std::vector<std::string> Words;
    Action Chosen;
    std::string Error;
    std::string Directory;
  };
  // --export refuses a drop file that follows it and a --line that comes before it. Asking for
  // help wins over the export, yet the directory stays recorded.
  const std::vector<Case> cases = {
      {{"--export", "/bbs/text/valdrek"}, Action::Export, "", "/bbs/text/valdrek"},
      {{"--export=lists"}, Action::Export, "", "lists"},
      {{"--export", "lists", "--help"}, Action::ShowHelp, "", "lists"},
      {{"--export"}, Action::UsageError, "option '--export' requires an argument", ""},
      {{"--export", "lists", "DOOR32.SYS"},
       Action::UsageError,
       "--export runs with no caller: it takes no drop file and no --line",
       ""},
      {{"--line", "stdio", "--export", "lists"},
       Action::UsageError,
       "--export runs with no caller: it takes no drop file and no --line",
       ""},
  };
  for (const Case& c : cases) {
    const std::string label = Label(c.Words);
    const CommandLine line = ParsedAs(c.Words, c.Chosen, c.Error);
    if (c.Chosen == Action::UsageError) continue;
    EXPECT_EQ(line.ExportDirectory, c.Directory) << label;
  }
}

// The league's runs, and its settings: the options before the environment.
TEST(CommandLine, LeagueCases) {
  struct Case {
    std::vector<std::string> Words;
    Action Chosen;
    std::string Error;
  };
  // One text answers three incomplete sets: the merge without members, the merge without an export
  // directory, and members without a merge.
  const std::string needs = "--league-merge INBOX needs --league-members MEMBERS and --export DIR";
  // With --export beside --league-packet the run is an export, and with all three merge options it
  // is a merge, though --export is among them. An empty packet name is refused. --league-file and
  // --league-hub-key only set values, so the door runs as usual.
  const std::vector<Case> cases = {
      {{"--league-key"}, Action::LeagueKey, ""},
      {{"--league-packet", "out/board.pkt"}, Action::LeaguePacket, ""},
      {{"--export", "lists", "--league-packet", "out/board.pkt"}, Action::Export, ""},
      {{"--league-merge", "in", "--league-members", "MEMBERS", "--export", "lists"}, Action::LeagueMerge, ""},
      {{"--league-merge", "in", "--export", "lists"}, Action::UsageError, needs},
      {{"--league-merge", "in", "--league-members", "MEMBERS"}, Action::UsageError, needs},
      {{"--league-members", "MEMBERS", "--export", "lists"}, Action::UsageError, needs},
      {{"--league-packet", ""}, Action::UsageError, "--league-packet: no value given"},
      {{"--league-key", "DOOR32.SYS"},
       Action::UsageError,
       "the league's runs have no caller: no drop file and no --line"},
      {{"--league-file", "league.json", "--league-hub-key", "KEY"}, Action::RunDoor, ""},
  };
  for (const Case& c : cases) ParsedAs(c.Words, c.Chosen, c.Error);
}

// Each setting from the options, else the environment (set and not empty),
// else valdrek.ini; a league-packet there makes no call a packet run.
TEST(CommandLine, LeagueSettingsComeFromTheOptionsThenTheEnvironmentThenTheNode) {
  setenv("VALDREK_LEAGUE_FILE", "/env/league.json", 1);
  setenv("VALDREK_LEAGUE_HUB_KEY", "ENVKEY", 1);
  // Set but empty counts as not set, so the packet falls through to the node's /node/board.pkt.
  // The file has no option here and comes from the environment; the hub key is named in all three
  // places and the option wins.
  setenv("VALDREK_LEAGUE_PACKET", "", 1);
  const NodeSettingsRead node = ParseNodeSettings(
      "league-file = /node/league.json\nleague-hub-key = NODEKEY\nleague-packet = /node/board.pkt\n", "valdrek.ini");
  const CommandLine line = Parse({"--league-hub-key", "OPTIONKEY"}, node);
  EXPECT_EQ(line.Chosen, Action::RunDoor);
  const LeagueSettings settings = RunSettingsOf(line).League;
  EXPECT_EQ(settings.File, "/env/league.json");
  EXPECT_EQ(settings.HubKey, "OPTIONKEY");
  EXPECT_EQ(settings.Packet, "/node/board.pkt");
  // Cleared here, not at the end: the parse below must find no league file in the environment.
  unsetenv("VALDREK_LEAGUE_FILE");
  unsetenv("VALDREK_LEAGUE_HUB_KEY");
  unsetenv("VALDREK_LEAGUE_PACKET");
  EXPECT_FALSE(LeagueSettingsOf(Parse({})).File);
  EXPECT_EQ(LeagueSettingsOf(Parse({"--export", "lists"}, node)).Packet, "/node/board.pkt");
  // The key pair is made without the node's settings: a broken file is no error of it.
  EXPECT_EQ(Parse({"--league-key"}, ParseNodeSettings("histroy = on\n", "valdrek.ini")).Chosen, Action::LeagueKey);
  // The packet run does go by the node's settings, so the unknown key histroy that the key run
  // ignored stops it.
  EXPECT_EQ(Parse({"--league-packet", "p"}, ParseNodeSettings("histroy = on\n", "valdrek.ini")).Chosen,
            Action::UsageError);
}

// A name as given, or #NUMBER: a user number the sysop asks for, not checked against a name.
TEST(CommandLine, StandingCases) {
  struct Case {
    std::vector<std::string> Words;
    Action Chosen;
    std::string Error;
    std::int32_t Number;
    std::string Name;
  };
  const std::string alone = "--standing runs with no caller: it takes no drop file and no --line";
  // A # followed by digits alone is a number and leaves the name empty. #5x and a bare # do not
  // fit that and are taken as names. #0 and #99999999999, more than 32 bits hold, are digits but
  // no user number, and are refused rather than read as names. Blanks alone are no name either.
  const std::vector<Case> cases = {
      {{"--standing", "Anna Bell"}, Action::Standing, "", 0, "Anna Bell"},
      {{"--standing", "#57"}, Action::Standing, "", 57, ""},
      {{"--standing=#1204"}, Action::Standing, "", 1204, ""},
      {{"--standing", "#5x"}, Action::Standing, "", 0, "#5x"},
      {{"--standing", "#"}, Action::Standing, "", 0, "#"},
      {{"--standing", "#0"}, Action::UsageError, "--standing: '#0' is no name and no #NUMBER", 0, ""},
      {{"--standing", "#99999999999"},
       Action::UsageError,
       "--standing: '#99999999999' is no name and no #NUMBER",
       0,
       ""},
      {{"--standing", "  "}, Action::UsageError, "--standing: '  ' is no name and no #NUMBER", 0, ""},
      {{"--standing"}, Action::UsageError, "option '--standing' requires an argument", 0, ""},
      {{"--standing", "Anna", "DOOR32.SYS"}, Action::UsageError, alone, 0, ""},
      {{"--line", "stdio", "--standing", "Anna"}, Action::UsageError, alone, 0, ""},
      {{"--standing", "Anna", "--export", "lists"},
       Action::UsageError,
       "--standing is a run of its own, apart from --export and --snapshot",
       0,
       ""},
      {{"--standing", "Anna", "--help"}, Action::ShowHelp, "", 0, "Anna"},
  };
  for (const Case& c : cases) {
    const std::string label = Label(c.Words);
    const CommandLine line = ParsedAs(c.Words, c.Chosen, c.Error);
    if (c.Chosen == Action::UsageError) continue;
    EXPECT_EQ(line.StandingOf.Number, c.Number) << label;
    EXPECT_EQ(line.StandingOf.Name, c.Name) << label;
    // A name is marked for checking, a number asked for outright is not: true for Anna Bell, false
    // for #57. A name's row has Number 0, which lets one comparison serve for both.
    EXPECT_EQ(line.StandingOf.NumberChecked, c.Number == 0) << label;
  }
}

// The user base by kind and path, on the command line or in the environment;
// an unknown kind is a usage error wherever it is named, not a fall-back.
TEST(CommandLine, UserBaseCases) {
  struct Case {
    std::vector<std::string> Words;
    const char* Environment;  // VALDREK_USERFILE, unset when null
    Action Chosen;
    std::string Error;
    // Only what --userbase said: a kind that comes from the environment leaves this empty, as the
    // row with wwiv there shows.
    std::optional<UserBaseKind> Kind;
    std::optional<std::string> Path;
  };
  // The word before the colon is the kind, in capitals or not, and the rest the path; without a
  // colon there is no path. A good --userbase outweighs a bad environment value, so wwiv beside
  // bogus runs the door. Without the option, bogus stops the door and the export, but not
  // --version.
  const std::vector<Case> cases = {
      {{"--userbase", "synchronet:/sbbs/data/user/user.tab"},
       nullptr,
       Action::RunDoor,
       "",
       UserBaseKind::Synchronet,
       "/sbbs/data/user/user.tab"},
      {{"--userbase=ENIGMA"}, nullptr, Action::RunDoor, "", UserBaseKind::Enigma, std::nullopt},
      {{"--userbase", "mystic:/mystic/data/users.dat", "--export", "lists"},
       nullptr,
       Action::Export,
       "",
       UserBaseKind::Mystic,
       "/mystic/data/users.dat"},
      {{"--userbase", "wwiv"}, "bogus", Action::RunDoor, "", UserBaseKind::Wwiv, std::nullopt},
      {{}, "wwiv", Action::RunDoor, "", std::nullopt, std::nullopt},
      {{"--userbase", "pcboard:/pcb/USERS"},
       nullptr,
       Action::UsageError,
       "--userbase: 'pcboard' names no user base the door reads (2089, tg2, synchronet, mystic, wwiv, enigma)",
       std::nullopt,
       std::nullopt},
      {{"--userbase"},
       nullptr,
       Action::UsageError,
       "option '--userbase' requires an argument",
       std::nullopt,
       std::nullopt},
      {{},
       "bogus",
       Action::UsageError,
       "VALDREK_USERFILE=bogus names no user base the door reads (2089, tg2, synchronet, mystic, wwiv, enigma)",
       std::nullopt,
       std::nullopt},
      {{"--export", "lists"},
       "bogus",
       Action::UsageError,
       "VALDREK_USERFILE=bogus names no user base the door reads (2089, tg2, synchronet, mystic, wwiv, enigma)",
       std::nullopt,
       std::nullopt},
      {{"--version"}, "bogus", Action::ShowVersion, "", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    // Each row sets or clears the variable, so nothing is carried over from the row before or from
    // the shell that started the tests.
    if (c.Environment == nullptr) {
      unsetenv("VALDREK_USERFILE");
    } else {
      setenv("VALDREK_USERFILE", c.Environment, 1);
    }
    const std::string label = Label(c.Words) + "VALDREK_USERFILE=" + (c.Environment ? c.Environment : "unset");
    const CommandLine line = ParsedAs(c.Words, c.Chosen, c.Error);
    if (c.Chosen == Action::UsageError) continue;
    EXPECT_EQ(line.UserBase.has_value(), c.Kind.has_value()) << label;
    if (line.UserBase && c.Kind) {
      EXPECT_EQ(line.UserBase->Kind, *c.Kind) << label;
      EXPECT_EQ(line.UserBase->Path, c.Path) << label;
    }
  }
  // The last row leaves bogus behind, which would turn later parses in this process into usage
  // errors.
  unsetenv("VALDREK_USERFILE");
}

// valdrek.ini for a run: its errors are usage errors, its history serves
// --snapshot; --help and --version take none of it.
TEST(CommandLine, NodeSettingsCases) {
  struct Case {
    std::vector<std::string> Words;
    const char* Settings;
    // Empty when the file could be read; otherwise it replaces whatever error the parser found.
    const char* ReadError;
    Action Chosen;
    std::string Error;
  };
  // A history of yes in the file is enough for --snapshot and off is as good as none, but
  // --history on the command line overrides the file. An error in the file's text names the file,
  // the line and the key; a failed read is passed on word for word. Help and version go ahead in
  // spite of either.
  const std::vector<Case> cases = {
      {{"--snapshot"}, "history = yes\n", "", Action::Snapshot, ""},
      {{"--snapshot"},
       "history = off\n",
       "",
       Action::UsageError,
       "--snapshot needs a history: --history FILE, VALDREK_HISTORY or history in valdrek.ini"},
      {{"--snapshot", "--history", "on"}, "history = off\n", "", Action::Snapshot, ""},
      {{},
       "userbase = bogus\n",
       "",
       Action::UsageError,
       "valdrek.ini line 1: userbase: 'bogus' names no user base the door reads (2089, tg2, synchronet, mystic, "
       "wwiv, enigma)"},
      {{"--export", "lists"},
       "rank-sysop = sometimes\n",
       "",
       Action::UsageError,
       "valdrek.ini line 1: rank-sysop: 'sometimes' is neither on nor off (on, off, yes, no, 1, 0, true, false)"},
      {{}, "", "valdrek.ini: Permission denied", Action::UsageError, "valdrek.ini: Permission denied"},
      {{"--help"}, "", "valdrek.ini: Permission denied", Action::ShowHelp, ""},
      {{"--version"}, "userbase = bogus\n", "", Action::ShowVersion, ""},
  };
  // A history left in the environment would outweigh the file's and let the row with history = off
  // take its snapshot.
  unsetenv("VALDREK_HISTORY");
  for (const Case& c : cases) {
    NodeSettingsRead node = ParseNodeSettings(c.Settings, "valdrek.ini");
    // Plays the part of a file that cannot be opened, without needing one on disk.
    if (*c.ReadError != '\0') node.Error = c.ReadError;
    const CommandLine line = Parse(c.Words, node);
    EXPECT_EQ(line.Chosen, c.Chosen) << Label(c.Words) << c.Settings;
    EXPECT_EQ(line.Error, c.Error) << Label(c.Words) << c.Settings;
  }
}

// The history's settings and the nightly snapshot; --snapshot needs a history
// named on the command line or in the environment.
TEST(CommandLine, HistoryCases) {
  struct Case {
    std::vector<std::string> Words;
    const char* Environment;  // VALDREK_HISTORY, unset when null
    Action Chosen;
    std::string Error;
    HistoryOptions Options;
  };
  const std::string noCaller = "--snapshot runs with no caller: it takes no drop file and no --line";
  // The options are kept as typed: ON stays ON here, and RunSettingsOf turns it into Valdrek.db. A
  // history from the environment satisfies --snapshot but does not appear in them, hence the empty
  // options of that row. --history off beats ON in the environment and so leaves --snapshot
  // without one. An empty file name is an error for --history and --exclude alike, and --help
  // needs no history.
  const std::vector<Case> cases = {
      {{"--history", "/bbs/valdrek.db"}, nullptr, Action::RunDoor, "", {"/bbs/valdrek.db", std::nullopt, false}},
      {{"--history=ON", "--exclude", "EXCLUDE.TXT", "--rank-sysop"},
       nullptr,
       Action::RunDoor,
       "",
       {"ON", "EXCLUDE.TXT", true}},
      {{"--snapshot"}, "ON", Action::Snapshot, "", {}},
      {{"--snapshot", "--history", "Valdrek.db"}, nullptr, Action::Snapshot, "", {"Valdrek.db", std::nullopt, false}},
      {{"--export", "lists", "--history", "ON"}, nullptr, Action::Export, "", {"ON", std::nullopt, false}},
      {{"--snapshot"},
       nullptr,
       Action::UsageError,
       "--snapshot needs a history: --history FILE, VALDREK_HISTORY or history in valdrek.ini",
       {}},
      {{"--snapshot", "--history", "off"},
       "ON",
       Action::UsageError,
       "--snapshot needs a history: --history FILE, VALDREK_HISTORY or history in valdrek.ini",
       {}},
      {{"--snapshot", "DOOR32.SYS"}, "ON", Action::UsageError, noCaller, {}},
      {{"--line", "stdio", "--snapshot"}, "ON", Action::UsageError, noCaller, {}},
      {{"--snapshot", "--export", "lists"},
       "ON",
       Action::UsageError,
       "--export and --snapshot are runs of their own (--export takes the day's snapshot too)",
       {}},
      {{"--history", ""}, nullptr, Action::UsageError, "--history: no file named (ON, OFF or a path)", {}},
      {{"--exclude="}, nullptr, Action::UsageError, "--exclude: no file named", {}},
      {{"--history"}, nullptr, Action::UsageError, "option '--history' requires an argument", {}},
      {{"--snapshot", "--help"}, nullptr, Action::ShowHelp, "", {}},
  };
  for (const Case& c : cases) {
    if (c.Environment == nullptr) {
      unsetenv("VALDREK_HISTORY");
    } else {
      setenv("VALDREK_HISTORY", c.Environment, 1);
    }
    const std::string label = Label(c.Words) + "VALDREK_HISTORY=" + (c.Environment ? c.Environment : "unset");
    // Parsed after the variable is set, since --snapshot looks for a history while the line is
    // being read.
    const CommandLine line = ParsedAs(c.Words, c.Chosen, c.Error);
    if (c.Chosen == Action::UsageError) continue;
    EXPECT_EQ(line.History.History, c.Options.History) << label;
    EXPECT_EQ(line.History.Exclude, c.Options.Exclude) << label;
    EXPECT_EQ(line.History.RankSysop, c.Options.RankSysop) << label;
  }
  unsetenv("VALDREK_HISTORY");
}

// What a run goes by: the command line's, the environment's and the node's
// choices weighed once; and the drop file the call reads.
TEST(CommandLine, TheRunsSettingsAndItsDropFile) {
  const NodeSettingsRead node = ParseNodeSettings(
      "userbase = wwiv:/bbs/user.lst\nhistory = on\nexclude = names.txt\nbbs-name = Owl\n", "valdrek.ini");
  // mystic comes without a path, so the kind is taken from here and the path still from the node's
  // line, although that line names wwiv. The history env.db outweighs the node's on.
  setenv("VALDREK_USERFILE", "mystic", 1);
  setenv("VALDREK_HISTORY", "env.db", 1);
  struct Case {
    std::vector<std::string> Words;
    UserBaseKind Kind;
    std::optional<std::string> Path;
    std::optional<std::string> History;
    std::optional<std::string> Exclude;
    bool RankSysop;
    DropFileOfCall DropFile;
  };
  // In the second row tg2 replaces the kind alone and keeps /bbs/user.lst, while --history ON
  // beats env.db and stands for the file Valdrek.db. The third gives a kind with its own path, so
  // both lower values drop out; env.db still holds because no --history was given. A drop file on
  // the command line comes back with its kind and marked as named.
  const std::vector<Case> cases = {
      {{}, UserBaseKind::Mystic, "/bbs/user.lst", "env.db", "names.txt", false, {}},
      {{"--userbase", "tg2", "--history", "ON"},
       UserBaseKind::Telegard2,
       "/bbs/user.lst",
       "Valdrek.db",
       "names.txt",
       false,
       {}},
      {{"--userbase", "enigma:/bbs/db/user.sqlite3", "--exclude", "x.txt", "--rank-sysop", "node1/DOOR32.SYS"},
       UserBaseKind::Enigma,
       "/bbs/db/user.sqlite3",
       "env.db",
       "x.txt",
       true,
       {"node1/DOOR32.SYS", DropFileKind::Door32, true}},
      {{"DORINFO1.DEF"},
       UserBaseKind::Mystic,
       "/bbs/user.lst",
       "env.db",
       "names.txt",
       false,
       {"DORINFO1.DEF", DropFileKind::Dorinfo, true}},
  };
  for (const Case& c : cases) {
    const CommandLine line = Parse(c.Words, node);
    ASSERT_EQ(line.Chosen, Action::RunDoor) << Label(c.Words) << line.Error;
    const RunSettings settings = RunSettingsOf(line);
    EXPECT_EQ(settings.UserBase.Kind, c.Kind) << Label(c.Words);
    EXPECT_EQ(settings.UserBase.Path, c.Path) << Label(c.Words);
    EXPECT_EQ(settings.History.History, c.History) << Label(c.Words);
    EXPECT_EQ(settings.History.Exclude, c.Exclude) << Label(c.Words);
    EXPECT_EQ(settings.History.RankSysop, c.RankSysop) << Label(c.Words);
    ASSERT_TRUE(settings.Node.BbsName) << Label(c.Words);
    EXPECT_EQ(settings.Node.BbsName->Text, "Owl") << Label(c.Words);
    const DropFileOfCall dropFile = DropFileOf(line);
    EXPECT_EQ(dropFile.Path, c.DropFile.Path) << Label(c.Words);
    EXPECT_EQ(dropFile.Kind, c.DropFile.Kind) << Label(c.Words);
    EXPECT_EQ(dropFile.Named, c.DropFile.Named) << Label(c.Words);
  }
  unsetenv("VALDREK_USERFILE");
  unsetenv("VALDREK_HISTORY");
}

}  // namespace
