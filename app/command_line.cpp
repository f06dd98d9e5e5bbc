/*
 * Turns the program's arguments, the node's settings and the environment into one CommandLine: the
 * run to make with its values, or a usage error with its text. ParseCommandLine first reads the
 * options, then takes the remaining words as drop files, settles which run is meant, refuses
 * options that do not go together, and reads the node's settings last. The first error found ends
 * the parse. RunSettingsOf, DropFileOf and LeagueSettingsOf work on the finished line, joining
 * what it holds with the node's values. Parsing goes through getopt's global variables (optind,
 * optopt, opterr), so two parses must not run at once.
 */
#include "app/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <cstdint>

#include "line/channel_setting.h"
#include "platform/decimal.h"

namespace {

// These codes start above every character value, so getopt_long's result can never be mistaken for
// 'h', 'V', ':' or '?'.
constexpr int LineOption = 256;          // long only
constexpr int ExportOption = 257;        // long only
constexpr int UserBaseOptionCode = 258;  // long only
constexpr int HistoryOption = 259;       // long only
constexpr int ExcludeOption = 260;       // long only
constexpr int RankSysopOption = 261;     // long only
constexpr int SnapshotOption = 262;      // long only
constexpr int LeagueKeyOption = 263;     // long only
constexpr int LeaguePacketOption = 264;  // long only
constexpr int LeagueMergeOption = 265;   // long only
constexpr int LeagueMembersOption = 266;
constexpr int LeagueFileOption = 267;
constexpr int LeagueHubKeyOption = 268;
// The highest code: IsLongOnly takes it as the end of its range, so a code added after it must
// replace it there.
constexpr int StandingOption = 269;  // long only

// The leading colon makes getopt_long return ':' for a missing argument, apart from the '?' of an
// unknown option; ParseCommandLine has a message for each.
constexpr const char* ShortOptions = ":hV";
// With a null flag pointer getopt_long returns the last field of the row, which the switch in
// ParseCommandLine tests; the row of zeros ends the table. An option that requires an argument
// takes the next word whatever it looks like: in "--export --snapshot" the directory is
// "--snapshot".
constexpr option LongOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"line", required_argument, nullptr, LineOption},
    {"export", required_argument, nullptr, ExportOption},
    {"userbase", required_argument, nullptr, UserBaseOptionCode},
    {"history", required_argument, nullptr, HistoryOption},
    {"exclude", required_argument, nullptr, ExcludeOption},
    {"rank-sysop", no_argument, nullptr, RankSysopOption},
    {"snapshot", no_argument, nullptr, SnapshotOption},
    {"league-key", no_argument, nullptr, LeagueKeyOption},
    {"league-packet", required_argument, nullptr, LeaguePacketOption},
    {"league-merge", required_argument, nullptr, LeagueMergeOption},
    {"league-members", required_argument, nullptr, LeagueMembersOption},
    {"league-file", required_argument, nullptr, LeagueFileOption},
    {"league-hub-key", required_argument, nullptr, LeagueHubKeyOption},
    {"standing", required_argument, nullptr, StandingOption},
    {nullptr, 0, nullptr, 0},
};

// Relies on the long-only codes being one unbroken run from 256 to 269.
bool IsLongOnly(int option) { return option >= LineOption && option <= StandingOption; }

// Starts from a fresh CommandLine, so nothing read before the error reaches the program beside it.
CommandLine UsageError(std::string error) {
  CommandLine line;
  line.Chosen = CommandLine::Action::UsageError;
  line.Error = std::move(error);
  return line;
}

// An unknown short option leaves its character in optopt: -x gives "invalid option -- 'x'". An
// unknown long one leaves 0 there and has to be named from argv.
std::string Unrecognised(char** argv, int index) {
  // getopt_long has already stepped optind past the long option, so the word itself stands one
  // before it.
  const std::string given = argv[index - 1];
  if (optopt != 0) return std::string("invalid option -- '") + static_cast<char>(optopt) + "'";
  return "unrecognized option '" + given + "'";
}

// Codes of long-only options do not fit a character, so those options are named by their word in
// argv. A required argument is missing only when the option is the last word, which is then the
// one before optind.
std::string MissingArgument(char** argv, int index) {
  if (optopt != 0 && !IsLongOnly(optopt)) {
    return std::string("option requires an argument -- '") + static_cast<char>(optopt) + "'";
  }
  return std::string("option '") + argv[index - 1] + "' requires an argument";
}

// The drop file's kind is told by its name; a second one is an error.
std::optional<std::string> TakeDropFile(CommandLine& line, const std::string& path) {
  if (line.DropFile) return "a second drop file '" + path + "'";
  const std::optional<DropFileKind> kind = DropFileKindOf(path);
  if (!kind) return "'" + path + "' is not a drop file the door reads (DORINFOn.DEF, DOOR32.SYS or DOOR.SYS)";
  // Path and kind are set together, after both tests have passed; Kind therefore counts only while
  // DropFile holds a value, as DropFileOf reads it.
  line.DropFile = path;
  line.Kind = *kind;
  return std::nullopt;
}

// Looks only at what the command line gave, under the option's name without its dashes. A
// league-packet set in the environment or valdrek.ini does not count here, and so does not turn a
// door run into a packet run.
bool HasSetting(const CommandLine& line, std::string_view name) {
  return std::any_of(line.Settings.begin(), line.Settings.end(),
                     [name](const auto& setting) { return setting.first == name; });
}

// The league's runs: the merge is the hub's export, and a packet on its own
// is a run too; --export with --league-packet writes both.
std::optional<std::string> ChooseLeagueRun(CommandLine& line, bool exporting) {
  // Only a door run or an export may still become a league run; an action such as help, version or
  // --league-key stays as chosen.
  const bool undecided = line.Chosen == CommandLine::Action::RunDoor || line.Chosen == CommandLine::Action::Export;
  if (!line.LeagueInbox.empty() || !line.LeagueMembers.empty()) {
    // Inbox, members and export directory are needed together. The flag is asked, not Chosen,
    // because an earlier option may have claimed Chosen before --export was read.
    if (line.LeagueInbox.empty() || line.LeagueMembers.empty() || !exporting) {
      return "--league-merge INBOX needs --league-members MEMBERS and --export DIR";
    }
    if (undecided) line.Chosen = CommandLine::Action::LeagueMerge;
  } else if (line.Chosen == CommandLine::Action::RunDoor && HasSetting(line, "league-packet")) {
    // "--league-packet FILE" alone leaves RunDoor chosen and becomes the packet run here. With
    // "--export DIR" the action is already Export and stays so, while the packet's name remains in
    // Settings.
    line.Chosen = CommandLine::Action::LeaguePacket;
  }
  const bool withoutCaller = line.Chosen == CommandLine::Action::LeagueKey ||
                             line.Chosen == CommandLine::Action::LeaguePacket ||
                             line.Chosen == CommandLine::Action::LeagueMerge;
  // Tested after the choice above, so a drop file given with --league-packet alone is refused too.
  // Export, Snapshot and Standing have their own tests in ParseCommandLine.
  if (withoutCaller && (line.DropFile || line.Line))
    return "the league's runs have no caller: no drop file and no --line";
  return std::nullopt;
}

// #57 names user 57; anything else a name, as a drop file would give it.
std::optional<CallerIdentity> StandingOf(std::string_view given) {
  CallerIdentity caller;
  // Only '#' followed by nothing but digits is a number; "#" alone and "#5a" go on as names.
  if (given.size() > 1 && given.front() == '#' && given.find_first_not_of("0123456789", 1) == std::string_view::npos) {
    const std::optional<Decimal> number = ParseDecimal(given.substr(1));
    // A number out of range is refused and not tried as a name: #0 and #2147483648 fail,
    // #2147483647 passes. The bound also keeps the cast below from overflowing.
    if (!number || number->Magnitude == 0 || number->Magnitude > INT32_MAX) return std::nullopt;
    caller.Number = static_cast<std::int32_t>(number->Magnitude);
    caller.NumberChecked = false;
    return caller;
  }
  // An empty or all-blank name gives nothing, which ParseCommandLine reports as a usage error; any
  // other name is kept as given, blanks included.
  if (given.find_first_not_of(' ') == std::string_view::npos) return std::nullopt;
  caller.Name = given;
  return caller;
}

// The node's settings for a run, or what is wrong with them.
std::string TakeNodeSettings(CommandLine& line, const NodeSettingsRead& node) {
  // An empty string means no error. The settings are stored before the two checks that read them;
  // if one fails, the caller drops the whole line for a UsageError.
  if (!node.Error.empty()) return node.Error;
  line.Node = node.Settings;
  if (std::string error = NodeUserBaseOf(line.Node).Error; !error.empty()) return error;
  return NodeRankSysopError(line.Node);
}

// The runs that read the node's settings; --league-key makes a key and reads none.
bool IsRun(CommandLine::Action action) {
  // An action left out here returns from ParseCommandLine before the node's settings are read, so
  // a faulty valdrek.ini does not stop --help, --version or --league-key. A new run that needs
  // those settings has to be added.
  return action == CommandLine::Action::RunDoor || action == CommandLine::Action::Export ||
         action == CommandLine::Action::Snapshot || action == CommandLine::Action::LeaguePacket ||
         action == CommandLine::Action::LeagueMerge || action == CommandLine::Action::Standing;
}

}  // namespace

CommandLine ParseCommandLine(int argc, char** argv, const NodeSettingsRead& node) {
  CommandLine line;
  // Chosen keeps only one action, mostly the first run named, so these flags remember every such
  // option given. After "--snapshot --export out" Chosen is Snapshot, and only the flag shows that
  // an export was asked for as well.
  bool exporting = false;
  bool snapshotting = false;
  bool standing = false;
  // 0, not 1: glibc then starts afresh, its permutation state too.
  optind = 0;
  // getopt prints nothing itself; the messages go back in the line's Error.
  opterr = 0;
  int option = 0;
  // By default glibc moves the words that are no options to the end of argv, so a drop file may
  // stand before, between or after options. This reorders the caller's argv.
  while ((option = getopt_long(argc, argv, ShortOptions, LongOptions, nullptr)) != -1) {
    switch (option) {
      // Help replaces any action, and version any but help, in either order; the run options below
      // claim Chosen only while it is still RunDoor.
      case 'h': line.Chosen = CommandLine::Action::ShowHelp; break;
      case 'V':
        if (line.Chosen != CommandLine::Action::ShowHelp) line.Chosen = CommandLine::Action::ShowVersion;
        break;
      case LineOption: {
        // Parsed only to find a bad setting at once; the line keeps the text, not the parsed
        // result.
        const ParsedChannelSetting parsed = ParseChannelSetting(optarg);
        if (!parsed.Setting) return UsageError("--line: " + parsed.Error);
        line.Line = optarg;
        break;
      }
      case UserBaseOptionCode: {
        std::string error;
        line.UserBase = ParseUserBaseOption(optarg, error);
        if (!line.UserBase) return UsageError("--userbase: " + error);
        break;
      }
      case StandingOption: {
        const std::optional<CallerIdentity> caller = StandingOf(optarg);
        if (!caller) return UsageError("--standing: '" + std::string(optarg) + "' is no name and no #NUMBER");
        line.StandingOf = *caller;
        if (line.Chosen == CommandLine::Action::RunDoor) line.Chosen = CommandLine::Action::Standing;
        standing = true;
        break;
      }
      case ExportOption:
        line.ExportDirectory = optarg;
        if (line.Chosen == CommandLine::Action::RunDoor) line.Chosen = CommandLine::Action::Export;
        exporting = true;
        break;
      case SnapshotOption:
        if (line.Chosen == CommandLine::Action::RunDoor) line.Chosen = CommandLine::Action::Snapshot;
        snapshotting = true;
        break;
      case HistoryOption:
        if (*optarg == '\0') return UsageError("--history: no file named (ON, OFF or a path)");
        line.History.History = optarg;
        break;
      case ExcludeOption:
        if (*optarg == '\0') return UsageError("--exclude: no file named");
        line.History.Exclude = optarg;
        break;
      case RankSysopOption: line.History.RankSysop = true; break;
      case LeagueKeyOption:
        if (line.Chosen == CommandLine::Action::RunDoor) line.Chosen = CommandLine::Action::LeagueKey;
        break;
      case LeagueMergeOption:
        // An empty value has to stop here, since ChooseLeagueRun reads an empty inbox or members
        // file as an option not given.
        if (*optarg == '\0') return UsageError("--league-merge: no inbox named");
        line.LeagueInbox = optarg;
        break;
      case LeagueMembersOption:
        if (*optarg == '\0') return UsageError("--league-members: no file named");
        line.LeagueMembers = optarg;
        break;
      case LeaguePacketOption:
      case LeagueFileOption:
      case LeagueHubKeyOption: {
        // The name is the key under which LeagueSettingsOf looks the value up, in the environment
        // and the node's settings too, so its spelling must match there.
        const char* setting = option == LeaguePacketOption ? "league-packet"
                              : option == LeagueFileOption ? "league-file"
                                                           : "league-hub-key";
        if (*optarg == '\0') return UsageError(std::string("--") + setting + ": no value given");
        line.Settings.emplace_back(setting, optarg);
        break;
      }
      case ':': return UsageError(MissingArgument(argv, optind));
      default: return UsageError(Unrecognised(argv, optind));
    }
  }
  // After the loop optind stands at the first word that is no option.
  for (int index = optind; index < argc; ++index) {
    if (const std::optional<std::string> error = TakeDropFile(line, argv[index])) return UsageError(*error);
  }
  // Has to come after all options are read and before the tests below, because it may turn Export
  // into LeagueMerge.
  if (const std::optional<std::string> error = ChooseLeagueRun(line, exporting)) return UsageError(*error);
  if (line.Chosen == CommandLine::Action::Export && (line.DropFile || line.Line)) {
    return UsageError("--export runs with no caller: it takes no drop file and no --line");
  }
  if (line.Chosen == CommandLine::Action::Snapshot && (line.DropFile || line.Line)) {
    return UsageError("--snapshot runs with no caller: it takes no drop file and no --line");
  }
  if (line.Chosen == CommandLine::Action::Standing && (line.DropFile || line.Line)) {
    return UsageError("--standing runs with no caller: it takes no drop file and no --line");
  }
  // Help and version win over a clash of runs, so "--help --standing #57 --export out" still shows
  // the help.
  if (standing && (exporting || snapshotting) && line.Chosen != CommandLine::Action::ShowHelp &&
      line.Chosen != CommandLine::Action::ShowVersion) {
    return UsageError("--standing is a run of its own, apart from --export and --snapshot");
  }
  if (exporting && snapshotting && line.Chosen != CommandLine::Action::ShowHelp &&
      line.Chosen != CommandLine::Action::ShowVersion) {
    return UsageError("--export and --snapshot are runs of their own (--export takes the day's snapshot too)");
  }
  // Help, version and --league-key end here, with Node left as it was constructed.
  if (!IsRun(line.Chosen)) return line;
  if (std::string error = TakeNodeSettings(line, node); !error.empty()) return UsageError(error);
  // Possible only now: the history may be named in valdrek.ini, and Node has just been filled.
  if (line.Chosen == CommandLine::Action::Snapshot && !HistorySettingsOf(line.History, line.Node).History) {
    return UsageError("--snapshot needs a history: --history FILE, VALDREK_HISTORY or history in valdrek.ini");
  }
  // Unknown here, the kind would be found out only once the caller is on the line.
  const UserBaseSetting setting = UserBaseSettingFromEnvironment();
  // A bad user base in the environment matters only without --userbase, which comes before it.
  if (!line.UserBase && !setting.Error.empty()) return UsageError(setting.Error);
  return line;
}

// Expects a line that ParseCommandLine returned for a run; for other actions Node holds no
// settings read from the node.
RunSettings RunSettingsOf(const CommandLine& line) {
  return {SettledUserBase(line.UserBase, line.Node), HistorySettingsOf(line.History, line.Node), line.Node,
          LeagueSettingsOf(line)};
}

// Without a drop file on the command line the result is a default DropFileOfCall, and Kind is not
// looked at.
DropFileOfCall DropFileOf(const CommandLine& line) {
  return line.DropFile ? NamedDropFile(*line.DropFile, line.Kind) : DropFileOfCall{};
}

// Each name is looked up on the command line, then in the environment, then in the node's
// settings, and the first value found ends the search. With --league-file a.dat and
// VALDREK_LEAGUE_FILE set to b.dat, a.dat is used.
LeagueSettings LeagueSettingsOf(const CommandLine& line) {
  return LeagueSettingsFrom([&line](std::string_view name) -> std::optional<std::string> {
    // Settings keeps the order of the command line, so of an option given twice the first value
    // counts.
    for (const auto& [setting, value] : line.Settings) {
      if (setting == name) return value;
    }
    if (std::optional<std::string> value = LeagueEnvironment(name)) return value;
    const std::optional<NodeValue>& node = NodeValueNamed(line.Node, name);
    return node ? std::optional<std::string>(node->Text) : std::nullopt;
  });
}

// Written by hand and tied to LongOptions by nothing: an option added, renamed or dropped there
// must be changed here as well.
std::string HelpText() {
  return "Usage: valdrek [OPTION]... [DROPFILE]\n"
         "A door for bulletin-board systems: ranks the users of the BBS's user base\n"
         "(a Telegard USER.LST, Synchronet, Mystic, WWIV or ENiGMA) in nine ways and\n"
         "shows the caller the eighteen lists as bulletins.\n"
         "\n"
         "With no arguments the door runs for one caller as the BBS starts it, in the\n"
         "node's directory, on the drop file DORINFO1.DEF found there. DROPFILE names\n"
         "the drop file of the call by path instead: DORINFOn.DEF, DOOR32.SYS or\n"
         "DOOR.SYS, told by its name in any case. Valdrek.cfg, PROG_ERR.LOG and\n"
         "KQ_Debug.Log stay in the working directory.\n"
         "\n"
         "valdrek.ini in the working directory, when there, sets the node up once for\n"
         "the call, --export, --snapshot and the league's runs: one name = value a\n"
         "line, the names userbase, history, exclude, rank-sysop, bbs-name,\n"
         "league-file, league-hub-key and league-packet. The command line and the\n"
         "environment come before it.\n"
         "\n"
         "      --line SETTING   the caller's line for this call, in the syntax of\n"
         "                       FOSSIL_COMn (stdio, fd:N, tcp:HOST:PORT,\n"
         "                       serial:DEVICE[:BAUD], then ,telnet ,utf8); it comes\n"
         "                       before FOSSIL_COMn, which comes before the handle a\n"
         "                       DOOR32.SYS gives\n"
         "      --userbase KIND[:PATH]\n"
         "                       the user base to rank: KIND is 2089 (the default),\n"
         "                       tg2, synchronet, mystic, wwiv or enigma; PATH its\n"
         "                       file, else that of valdrek.ini, else line 4 of\n"
         "                       Valdrek.cfg; it comes before VALDREK_USERFILE\n"
         "      --export DIR     with no caller and no drop file: rank the user base\n"
         "                       once and write the lists into DIR, as bulletin\n"
         "                       files (rank01.ans, rank01.asc ... rank18.asc),\n"
         "                       index.html and lists.json; with a history, the\n"
         "                       periods' files too (rank01-month.ans ...)\n"
         "      --history FILE   keep a history of the users' counts in FILE (ON:\n"
         "                       Valdrek.db in the working directory, OFF: none), for\n"
         "                       lists of this month, this week and the last 7 and\n"
         "                       30 days; it comes before VALDREK_HISTORY\n"
         "      --snapshot       with no caller and no drop file: take the day's\n"
         "                       snapshot into the history, for a nightly event\n"
         "      --standing NAME  with no caller and no drop file: rank the user base\n"
         "                       once and print the place of the user NAME (or\n"
         "                       #NUMBER, by user number) in every list, as the\n"
         "                       caller's key Y shows it\n"
         "      --exclude FILE   rank no user named in FILE, one name a line; it\n"
         "                       comes before VALDREK_EXCLUDE\n"
         "      --rank-sysop     rank the sysop (user 1) too, as VALDREK_RANK_SYSOP=ON\n"
         "      --league-key     make the board's league key pair in the working\n"
         "                       directory (league.key, mode 0600; one kept if there)\n"
         "                       and print its public key\n"
         "      --league-packet FILE\n"
         "                       rank the user base and write the board's signed\n"
         "                       league packet into FILE; with --export, after the\n"
         "                       files; it comes before VALDREK_LEAGUE_PACKET\n"
         "      --league-merge INBOX --league-members MEMBERS --export DIR\n"
         "                       the league's hub: merge the members' packets in\n"
         "                       INBOX into the league's lists in DIR and league.json,\n"
         "                       signed with the hub's key; refused packets are told\n"
         "                       on standard error and in league.log\n"
         "      --league-file FILE, --league-hub-key KEY\n"
         "                       the league the door shows with key W, when FILE is\n"
         "                       signed by the hub's KEY; before VALDREK_LEAGUE_FILE\n"
         "                       and VALDREK_LEAGUE_HUB_KEY\n"
         "  -h, --help           show this help and exit\n"
         "  -V, --version        show the version and exit\n";
}

// VALDREK_VERSION must be a string literal, as it is joined to its neighbours at compile time.
std::string VersionText() { return "valdrek " VALDREK_VERSION "\n"; }
