// DOOR32.SYS and DOOR.SYS onto the session record, and the drop file of a
// call named by path.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "door/dropfile.h"
#include "line/call_line.h"
#include "session/session.h"
#include "tests/door/drop_file_fixture.h"
#include "tests/support/fake_clock.h"
#include "tests/support/temp_dir.h"
#include "tests/support/working_directory.h"

namespace {

// A socket door's file as Synchronet writes it for a native door.
std::vector<std::string> Door32Lines(int socket) {
  return {"2", std::to_string(socket), "38400", "Mystic 1.12 A47", "7", "John Smith", "Johnny", "60", "45", "1", "3"};
}

// The 52 lines of a DOOR.SYS; the door reads seven of them.
std::vector<std::string> DoorSysLines() {
  std::vector<std::string> lines(52, "");
  lines[0] = "COM1:";
  lines[1] = "57600";
  lines[3] = "4";
  lines[9] = "John Smith";
  lines[14] = "100";
  lines[18] = "45";
  lines[19] = "GR";
  lines[34] = "sysop JONES";
  return lines;
}

// The call fields and the node number these files also give.
struct Fields {
  CallFields Call;
  // Kept as text because the leading zero counts: node 3 is expected as "03".
  std::string Node;
  // Lets one EXPECT_EQ compare the whole result, so a case also fails when its line disturbs a
  // field it should leave alone.
  bool operator==(const Fields&) const = default;
};

// GoogleTest prints both sides of a failed comparison through this operator.
std::ostream& operator<<(std::ostream& out, const Fields& f) { return out << f.Call << " node " << f.Node; }

// One line of the usual file changed, and what that changes of the usual fields.
struct LineCase {
  const char* Name;
  std::size_t Line;  // 1-based; 0 for the file as it is
  // Ignored when Line is 0.
  std::string Text;
  // Null when the changed line must leave the usual fields as they are.
  std::function<void(Fields&)> Change;
};

// Drop files are written to a node directory, while the configuration lies in the working
// directory above it. Read carries a file through to the session record and keeps the handle it
// gives; LineChosen then turns that handle into a line. A test that checks the line must therefore
// call Read first.
class DropFileKinds : public ::testing::Test {
 protected:
  void SetUp() override {
    UseClock(clock_);
    // The first line is the board's name. DOOR32.SYS and DOOR.SYS carry none, so their tests
    // expect "MY BOARD" from here.
    dir_.Write("Valdrek.cfg", "My Board\r\nstatistics\r\n1\r\nUSER.LST\r\n");
    dir_.MakeDirectory("node3");
    // A real socket is needed, since what the descriptor is open on decides whether the line
    // carries telnet. Tests write the number of sockets_[1] into the file.
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets_), 0);
  }
  void TearDown() override {
    close(sockets_[0]);
    close(sockets_[1]);
    // clock_ goes away with the fixture, so the system clock is put back before that.
    UseSystemClock();
  }

  // The file in the BBS's node directory, named by path as the command line names it.
  Fields Read(const std::string& name, const std::string& contents, DropFileKind kind) {
    const std::string path = dir_.File("node3/" + name);
    dir_.Write("node3/" + name, contents);
    // The session is global. Without fresh defaults, a field that a short or malformed file leaves
    // alone would still hold the previous case's value.
    SetToolkitDefaults();
    // Kept for LineChosen; empty when the file hands over no descriptor.
    handedOver_ = GetDorinfo(NamedDropFile(path, kind));
    // Removed so that the next read cannot find this file, for instance under the same name in
    // other capitals.
    std::remove(path.c_str());
    return {SessionCallFields(), Session.LineNumber.Str()};
  }

  void ExpectLineRules(const char* name, DropFileKind kind, const std::vector<std::string>& lines, const Fields& usual,
                       const std::vector<LineCase>& cases, const char* end) {
    for (const LineCase& c : cases) {
      std::vector<std::string> changed = lines;
      // Works on a fresh copy, so changes don't add up from case to case. Line must lie within the
      // file, as the index is not checked.
      if (c.Line > 0) changed[c.Line - 1] = c.Text;
      Fields expected = usual;
      if (c.Change) c.Change(expected);
      EXPECT_EQ(Read(name, Joined(changed, end), kind), expected) << c.Name;
    }
  }

  // The line as the last file read and --line (none when null) name it.
  ChosenLine LineChosen(const char* line = nullptr) const {
    // A null line stands for a command line without --line, which leaves the choice to the handle,
    // and to the driver's setting when there is no handle either.
    return ChooseLine(0, {line ? std::optional<std::string>(line) : std::nullopt, handedOver_});
  }

  std::optional<DropFileLine> handedOver_;
  FakeClock clock_{{2026, 12, 22}, {13, 45, 7, 0}};
  // Must be declared before here_, whose initialiser asks for its path. Members are destroyed in
  // reverse, so the working directory is left before the directory object goes.
  TempDir dir_;
  WorkingDirectory here_{dir_.Path()};
  int sockets_[2] = {-1, -1};
};

TEST_F(DropFileKinds, Door32LineRules) {
  // The file names no sysop, hence the empty second field. In the cases below, minutes are held to
  // 16 signed bits (99999 becomes 32767), while security keeps its low 16 bits: 70000 - 65536 =
  // 4464. A node outside 1 to 99, or one that is no number, leaves the default "01".
  const Fields usual{{"MY BOARD", "", false, 0, "38400", 1, 60, 45}, "03"};
  // Comm type 0 depends on what standard input is: the end-to-end tests show it.
  ExpectLineRules(
      "DOOR32.SYS", DropFileKind::Door32, Door32Lines(sockets_[1]), usual,
      {
          {"as written", 0, "", nullptr},
          {"serial", 1, "1", nullptr},
          {"an unknown comm type leaves the session local", 1, "3", [](Fields& f) { f.Call.LocalMode = true; }},
          {"a comm type that is no number", 1, "telnet", [](Fields& f) { f.Call.LocalMode = true; }},
          {"plain text", 10, "0", [](Fields& f) { f.Call.GraphicsMode = 0; }},
          {"Avatar is ANSI", 10, "2", nullptr},
          {"no emulation is ANSI", 10, "", nullptr},
          {"a sysop's minutes", 9, "99999", [](Fields& f) { f.Call.MinutesLeft = 32767; }},
          {"far too few minutes", 9, "-99999", [](Fields& f) { f.Call.MinutesLeft = -32768; }},
          {"minutes that are no number", 9, "45 min", [](Fields& f) { f.Call.MinutesLeft = 0; }},
          {"security's low 16 bits", 8, "70000", [](Fields& f) { f.Call.SecurityLevel = 4464; }},
          {"node 12", 11, "12", [](Fields& f) { f.Node = "12"; }},
          {"node 100 is not two digits", 11, "100", [](Fields& f) { f.Node = "01"; }},
          {"node 0", 11, "0", [](Fields& f) { f.Node = "01"; }},
          {"a node that is no number", 11, "x", [](Fields& f) { f.Node = "01"; }},
          {"speed cut", 3, std::string(40, '9'), [](Fields& f) { f.Call.BaudText = std::string(35, '9'); }},
      },
      "\n");
}

TEST_F(DropFileKinds, Door32TimeAndSocketAsEachBbsWritesThem) {
  struct Case {
    std::string Software, TimeLeft;
    std::int16_t Minutes;
    bool Telnet;
  };
  // WWIV gives seconds, which are divided by 60 and rounded down: 3659 gives 60, 59 gives 0, and
  // 99999999 gives 1666666, held to 32767. The name is matched in any case but as a whole word, so
  // WWIVX's 45 stays minutes. Synchronet's socket is taken as plain, the others' as telnet.
  const std::vector<Case> cases = {
      {"WWIV 5.9.0.3692", "3600", 60, true}, {"WWIV 5.9.0.3692", "3659", 60, true},  // never more time than WWIV gave
      {"WWIV 5.9.0.3692", "59", 0, true},    {"wwiv", "99999999", 32767, true},
      {"WWIVX 1.0", "45", 45, true},         {"Mystic 1.12 A47", "45", 45, true},
      {"ENiGMA-BBS", "45", 45, true},        {"Synchronet BBS for Linux  Version 3.22a", "45", 45, false},
      {"SYNCHRONET", "45", 45, false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = Door32Lines(sockets_[1]);
    lines[3] = c.Software;
    lines[8] = c.TimeLeft;
    EXPECT_EQ(Read("DOOR32.SYS", Joined(lines), DropFileKind::Door32).Call.MinutesLeft, c.Minutes) << c.Software;
    const ChosenLine chosen = LineChosen();
    // Stops the test here, as the next line dereferences the setting.
    ASSERT_TRUE(chosen.Parsed.Setting) << c.Software;
    EXPECT_EQ(chosen.Parsed.Setting->Telnet, c.Telnet) << c.Software;
  }
}

TEST_F(DropFileKinds, TheSysopChoosesHowTheDropFilesSocketIsCoded) {
  struct Case {
    std::string Software;
    const char* Line;
    bool Telnet;
  };
  // "telnet" and "plain" each override what the software's name implies. An option that says
  // nothing about coding, such as "utf8", leaves that default: Mystic stays telnet. The word
  // "dropfile" is accepted in either case.
  const std::vector<Case> cases = {
      {"Synchronet BBS for Linux  Version 3.22a", "dropfile,telnet", true},
      {"Synchronet BBS for Linux  Version 3.22a", "dropfile", false},
      {"Mystic 1.12 A47", "dropfile,plain", false},
      {"Mystic 1.12 A47", "DROPFILE,utf8", true},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = Door32Lines(sockets_[1]);
    lines[3] = c.Software;
    // Only the handle Read keeps in handedOver_ matters here, so the fields it returns are
    // dropped.
    Read("DOOR32.SYS", Joined(lines), DropFileKind::Door32);
    const ChosenLine chosen = LineChosen(c.Line);
    ASSERT_TRUE(chosen.Parsed.Setting) << c.Line;
    EXPECT_EQ(chosen.Parsed.Setting->Kind, ChannelKind::Descriptor) << c.Line;
    EXPECT_EQ(chosen.Parsed.Setting->Descriptor, sockets_[1]) << c.Line;
    EXPECT_EQ(chosen.Parsed.Setting->Telnet, c.Telnet) << c.Line;
  }
  // As if no drop file had been read: asking for its handle must then be an error, not a silent
  // fall back to another line.
  handedOver_.reset();
  EXPECT_EQ(LineChosen("dropfile,plain").Parsed.Error, "no drop file hands over a handle");
}

TEST_F(DropFileKinds, Door32ShortAndEmptyFiles) {
  std::vector<std::string> lines = Door32Lines(sockets_[1]);
  // Leaves comm type, handle and speed. Security and minutes become 0, graphics stays on and the
  // node stays "01".
  lines.resize(3);
  EXPECT_EQ(Read("door32.sys", Joined(lines), DropFileKind::Door32),
            (Fields{{"MY BOARD", "", false, 0, "38400", 1, 0, 0}, "01"}));
  // Without a comm type the session is local and the speed is empty.
  EXPECT_EQ(Read("DOOR32.SYS", "", DropFileKind::Door32), (Fields{{"MY BOARD", "", true, 0, "", 1, 0, 0}, "01"}));
}

TEST_F(DropFileKinds, Door32HandleIsTheLineBelowTheDriversSetting) {
  struct Case {
    const char* Name;
    std::string CommType, Handle;
    // When false, the choice falls through to the driver's setting, seen as source FOSSIL_COM1 and
    // a Stdio channel.
    bool Chosen;  // the handle names the line
    // When false, only the source and the error text are checked; the Descriptor and Telnet
    // columns are not compared.
    bool Parsed;
    int Descriptor;
    bool Telnet;
  };
  const int socket = sockets_[1];
  int pipe[2];
  ASSERT_EQ(::pipe(pipe), 0);
  // Telnet follows what the descriptor really is, not the comm type alone: type 2 on descriptor 0
  // is expected plain. Only -1 means "no handle"; another negative number, such as -5, is an error
  // that quotes the handle.
  const std::vector<Case> cases = {
      {"a socket carries telnet", "2", std::to_string(socket), true, true, socket, true},
      {"a pseudo-terminal on 0 does not", "2", "0", true, true, 0, false},
      {"a pipe does not", "1", std::to_string(pipe[0]), true, true, pipe[0], false},
      {"-1 is no descriptor: standard input and output", "2", "-1", false, true, -1, false},
      {"a handle that is no number", "2", "x7", true, false, -1, false},
      {"a negative handle", "2", "-5", true, false, -1, false},
      // Local or a caller on standard input, as standard input shows (end-to-end tests).
      {"comm type 0: no handle", "0", "0", false, true, -1, false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = Door32Lines(socket);
    lines[0] = c.CommType;
    lines[1] = c.Handle;
    Read("DOOR32.SYS", Joined(lines), DropFileKind::Door32);
    const ChosenLine chosen = LineChosen();
    EXPECT_EQ(chosen.Source, c.Chosen ? "DOOR32.SYS" : "FOSSIL_COM1") << c.Name;
    ASSERT_EQ(chosen.Parsed.Setting.has_value(), c.Parsed) << c.Name;
    if (!c.Parsed) {
      EXPECT_EQ(chosen.Parsed.Error, "bad handle '" + c.Handle + "'") << c.Name;
      // There is no setting to look into after a parse error.
      continue;
    }
    EXPECT_EQ(chosen.Parsed.Setting->Kind, c.Chosen ? ChannelKind::Descriptor : ChannelKind::Stdio) << c.Name;
    EXPECT_EQ(chosen.Parsed.Setting->Descriptor, c.Descriptor) << c.Name;
    EXPECT_EQ(chosen.Parsed.Setting->Telnet, c.Telnet) << c.Name;
  }
  close(pipe[0]);
  close(pipe[1]);
  // A DORINFO read after it hands over no descriptor.
  Read("DORINFO1.DEF", Joined({"B", "S", "", "COM1", "", "", "", "", "", "1", "10", "10"}), DropFileKind::Dorinfo);
  // The handle of the earlier DOOR32.SYS must not linger once another kind of file has been read.
  EXPECT_EQ(LineChosen().Source, "FOSSIL_COM1");
}

// An end before the drop file was read looks at it once more: its port and
// the handle it hands over, the session record as it was.
TEST_F(DropFileKinds, APeekTellsThePortAndTheHandleAndChangesNothing) {
  SetToolkitDefaults();
  // A marker: the file's own speed is 38400, so a peek that wrote to the session would replace it.
  Session.BaudText = "kept";
  const std::string path = dir_.File("node3/DOOR32.SYS");
  EXPECT_FALSE(PeekDropFilePort(NamedDropFile(path, DropFileKind::Door32))) << "no file yet";
  dir_.Write("node3/DOOR32.SYS", Joined(Door32Lines(sockets_[1])));
  const std::optional<DropFilePort> port = PeekDropFilePort(NamedDropFile(path, DropFileKind::Door32));
  ASSERT_TRUE(port);
  EXPECT_FALSE(port->Local);
  EXPECT_EQ(port->ComPort, 0);
  ASSERT_TRUE(port->Line);
  // The handle comes back as the file's text; it is not yet turned into a number.
  EXPECT_EQ(port->Line->Handle, std::to_string(sockets_[1]));
  EXPECT_EQ(Session.BaudText.Str(), "kept");
  std::remove(path.c_str());
}

TEST_F(DropFileKinds, DoorSysLineRules) {
  // COM1: is port 0 and COM2: is port 1, the node "4" gains its zero, and "sysop JONES" is respelt
  // with capitals at the start of each word. Security of "$10" gives 0, so hexadecimal is not
  // read.
  const Fields usual{{"MY BOARD", "Sysop Jones", false, 0, "57600", 1, 100, 45}, "04"};
  ExpectLineRules("DOOR.SYS", DropFileKind::DoorSys, DoorSysLines(), usual,
                  {
                      {"as written", 0, "", nullptr},
                      {"COM0: is local", 1, "COM0:", [](Fields& f) { f.Call.LocalMode = true; }},
                      {"COM2:", 1, "COM2:", [](Fields& f) { f.Call.ComPort = 1; }},
                      {"a port that is none", 1, "LOCAL", [](Fields& f) { f.Call.LocalMode = true; }},
                      {"plain text", 20, "NG", [](Fields& f) { f.Call.GraphicsMode = 0; }},
                      {"plain text trimmed", 20, " NG ", [](Fields& f) { f.Call.GraphicsMode = 0; }},
                      {"anything else is ANSI", 20, "7E", nullptr},
                      {"minutes", 19, "99999", [](Fields& f) { f.Call.MinutesLeft = 32767; }},
                      {"security", 15, "$10", [](Fields& f) { f.Call.SecurityLevel = 0; }},
                      {"node 99", 4, "99", [](Fields& f) { f.Node = "99"; }},
                      {"no sysop", 35, "", [](Fields& f) { f.Call.SysopName = ""; }},
                  },
                  "\r\n");
}

TEST_F(DropFileKinds, DoorSysShortAndUnixFiles) {
  std::vector<std::string> lines = DoorSysLines();
  // Bare newlines and a lower-case file name must give the same record as the usual form.
  EXPECT_EQ(Read("door.sys", Joined(lines, "\n"), DropFileKind::DoorSys),
            (Fields{{"MY BOARD", "Sysop Jones", false, 0, "57600", 1, 100, 45}, "04"}));
  lines.resize(10);
  EXPECT_EQ(Read("DOOR.SYS", Joined(lines), DropFileKind::DoorSys),
            (Fields{{"MY BOARD", "", false, 0, "57600", 1, 0, 0}, "04"}));
}

// The caller's real name and alias on the lines of each kind, kept as the
// file spells them, trimmed and cut as the other lines are.
TEST_F(DropFileKinds, TheCallersNames) {
  struct Case {
    const char* Name;
    std::string RealName, Alias;  // the file's lines
    // What CallerName gives: the alias, or the real name when the alias is empty after trimming.
    std::string KeptRealName, KeptAlias, Shown;
  };
  const std::string longName = "Bartholomew " + std::string(40, 'q');
  // The 12 characters of "Bartholomew " and 23 of the 40 q's.
  const std::string cut = longName.substr(0, 35);
  const std::vector<Case> cases = {
      {"both", "John Smith", "Johnny", "John Smith", "Johnny", "Johnny"},
      {"alias only", "", "Johnny", "", "Johnny", "Johnny"},
      {"real name only", "John Smith", "", "John Smith", "", "John Smith"},
      {"neither", "", "", "", "", ""},
      {"trimmed", "  John Smith ", " Johnny  ", "John Smith", "Johnny", "Johnny"},
      {"blanks are none", "   ", "    ", "", "", ""},
      {"blank alias, real name", "John Smith", "  ", "John Smith", "", "John Smith"},
      {"spelt as written", "JOHN smith", "dArK~LoRd", "JOHN smith", "dArK~LoRd", "dArK~LoRd"},
      {"tabs are not blanks", "\tJohn", "Johnny\t", "\tJohn", "Johnny\t", "Johnny\t"},
      {"cut to 35", longName, longName, cut, cut, cut},
  };
  struct Kind {
    const char* Name;
    DropFileKind Kind;
    std::vector<std::string> Lines;
    std::size_t RealNameLine, AliasLine;  // 1-based
  };
  const Kind kinds[] = {
      {"DOOR32.SYS", DropFileKind::Door32, Door32Lines(sockets_[1]), 6, 7},
      {"DOOR.SYS", DropFileKind::DoorSys, DoorSysLines(), 10, 36},
  };
  for (const Kind& kind : kinds) {
    for (const Case& c : cases) {
      // Names the file kind and the case in a failure, since the checks below don't say which pair
      // they belong to.
      SCOPED_TRACE(std::string(kind.Name) + ": " + c.Name);
      std::vector<std::string> lines = kind.Lines;
      lines[kind.RealNameLine - 1] = c.RealName;
      lines[kind.AliasLine - 1] = c.Alias;
      Read(kind.Name, Joined(lines), kind.Kind);
      // Read from the session directly, because Fields holds no caller names.
      EXPECT_EQ(Session.CallerRealName.Str(), c.KeptRealName);
      EXPECT_EQ(Session.CallerAlias.Str(), c.KeptAlias);
      EXPECT_EQ(CallerName().Str(), c.Shown);
    }
  }
  // A file too short for them names nobody.
  Read("DOOR.SYS", Joined({"COM1:", "57600"}), DropFileKind::DoorSys);
  EXPECT_EQ(CallerName().Str(), "");
}

TEST_F(DropFileKinds, TheBoardIsNamedByTheConfiguration) {
  dir_.Write("Valdrek.cfg", "dark star\n");
  EXPECT_EQ(Read("DOOR.SYS", Joined(DoorSysLines()), DropFileKind::DoorSys).Call.BoardName, "DARK STAR");
  // The status line shows the name with capitals at the start of words, while the record holds it
  // all in capitals.
  EXPECT_EQ(Session.StatusTop[2].View(), "BBS Name:   Dark Star");
  std::remove(dir_.File("Valdrek.cfg").c_str());
  // With no configuration file the board has no name; the read itself still goes through.
  EXPECT_EQ(Read("DOOR32.SYS", Joined(Door32Lines(sockets_[1])), DropFileKind::Door32).Call.BoardName, "");
  EXPECT_EQ(Session.StatusBottom[2].View(), "Sysop Name: ");
}

TEST_F(DropFileKinds, ADorinfoByPathIsFoundWhateverItsCase) {
  // A DORINFO names its own board, so "NODE TWO" wins over the configuration's "My Board". The 2
  // in the file's name does not set the node, which stays "01".
  const std::vector<std::string> lines = {"Node Two", "JOHN", "", "COM2", "", "", "", "", "", "0", "5", "7"};
  EXPECT_EQ(Read("dorinfo2.def", Joined(lines), DropFileKind::Dorinfo),
            (Fields{{"NODE TWO", "John", false, 1, "", 0, 5, 7}, "01"}));
}

TEST(DropFileKind, IsToldByTheName) {
  struct Case {
    const char* Path;
    std::optional<DropFileKind> Kind;
  } cases[] = {
      {"DORINFO1.DEF", DropFileKind::Dorinfo},
      {"/bbs/node2/dorinfo2.def", DropFileKind::Dorinfo},
      {"node11/DORINFOA.DEF", DropFileKind::Dorinfo},
      {"DorInfo0.Def", DropFileKind::Dorinfo},
      {"DOOR32.SYS", DropFileKind::Door32},
      {"/sbbs/node1/door32.sys", DropFileKind::Door32},
      {"Door.Sys", DropFileKind::DoorSys},
      {"DORINFO.DEF", std::nullopt},
      {"DORINFO10.DEF", std::nullopt},
      {"DORINFO-.DEF", std::nullopt},
      {"DOOR32.SYS/", std::nullopt},
      {"DOOR32.SYS.bak", std::nullopt},
      {"CHAIN.TXT", std::nullopt},
      {"", std::nullopt},
  };
  // Only the last part of the path counts, in any case, and it must match to the end. DORINFO
  // takes exactly one digit or letter before ".DEF": none, "10" and "-" are refused. A trailing
  // slash leaves no file name, hence no kind.
  for (const Case& c : cases) EXPECT_EQ(DropFileKindOf(c.Path), c.Kind) << c.Path;
}

}  // namespace
