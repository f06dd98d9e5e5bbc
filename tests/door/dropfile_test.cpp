/*
 * Covers DORINFO1.DEF, read from the working directory into the global Session, and what is
 * reported when a drop file cannot be found. The DropFile tests call GetDorinfo in this process,
 * on a clock held at one moment, and look at what it leaves in the session and the debug log. A
 * missing file ends the program, so those cases run door_probe as a child process and check its
 * exit code, its output and two logs instead.
 */
#include "door/dropfile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/session.h"
#include "tests/door/drop_file_fixture.h"
#include "tests/support/fake_clock.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/working_directory.h"

namespace {

// Twelve lines of a drop file, CR LF after each; a test changes what it needs.
std::vector<std::string> DropLines() {
  return {"The Board", "JOHN", "SMITH", "COM1", "2400 BAUD,N,8,1", "", "", "", "", "1", "100", "45"};
}

class DropFile : public ::testing::Test {
 protected:
  void SetUp() override {
    UseClock(clock_);
    SetToolkitDefaults();
  }
  void TearDown() override { UseSystemClock(); }

  CallFields Read(const std::string& contents, const std::string& name = "DORINFO1.DEF") {
    dir_.Write(name, contents);
    SetToolkitDefaults();
    GetDorinfo();
    // Otherwise DORINFO1.DEF would still lie beside the dorinfo1.def that a later read in the same
    // test writes, and the search could take either.
    std::remove(dir_.File(name).c_str());
    return SessionCallFields();
  }

  FakeClock clock_{{2026, 12, 22}, {13, 45, 7, 0}};
  TempDir dir_;
  WorkingDirectory here_{dir_.Path()};
};

TEST_F(DropFile, LineRules) {
  const CallFields usual{"THE BOARD", "John Smith", false, 0, "2400 BAUD,N,8,1", 1, 100, 45};
  struct Case {
    const char* Name;
    std::size_t Line;  // 1-12; 0 for the file as it is
    std::string Text;
    CallFields Expected;
  };
  // Changes a copy, so the usual fields stay as they are for the cases after.
  const auto with = [&](auto change) {
    CallFields fields = usual;
    change(fields);
    return fields;
  };
  // The sysop's names are joined before the cut to 35: JOHN, a blank and 40 Q's make 45
  // characters, of which "John Q" and 29 small q's remain.
  const std::vector<Case> cases = {
      {"as written", 0, "", usual},
      {"board in capitals", 1, "my bbs", with([](CallFields& f) { f.BoardName = "MY BBS"; })},
      {"board trimmed", 1, "  my bbs  ", with([](CallFields& f) { f.BoardName = "MY BBS"; })},
      {"tabs are not blanks", 1, "\tmy bbs", with([](CallFields& f) { f.BoardName = "\tMY BBS"; })},
      {"board of 300", 1, std::string(300, 'a'), with([](CallFields& f) { f.BoardName = std::string(255, 'A'); })},
      {"double name", 3, "SMITH-JONES", with([](CallFields& f) { f.SysopName = "John Smith-Jones"; })},
      {"first name only", 3, "  ", with([](CallFields& f) { f.SysopName = "John"; })},
      {"sysop name cut", 3, std::string(40, 'Q'),
       with([](CallFields& f) { f.SysopName = "John Q" + std::string(29, 'q'); })},
      {"COM2", 4, "COM2", with([](CallFields& f) { f.ComPort = 1; })},
      {"COM4 in a text", 4, "port=COM4:", with([](CallFields& f) { f.ComPort = 3; })},
      {"COM0 is local", 4, "COM0", with([](CallFields& f) { f.LocalMode = true; })},
      {"COM5 stays local", 4, "COM5", with([](CallFields& f) { f.LocalMode = true; })},
      {"com2 stays local", 4, "com2", with([](CallFields& f) { f.LocalMode = true; })},
      {"COM10 is COM1", 4, "COM10", usual},
      {"COM0 is looked for first", 4, "COM3 COM0", with([](CallFields& f) { f.LocalMode = true; })},
      {"then COM1 to COM4 in turn", 4, "COM3 COM1", usual},
      {"speed cut", 5, std::string(40, '9'), with([](CallFields& f) { f.BaudText = std::string(35, '9'); })},
      {"plain text", 10, "0", with([](CallFields& f) { f.GraphicsMode = 0; })},
      {"plain text trimmed", 10, " 0 ", with([](CallFields& f) { f.GraphicsMode = 0; })},
      {"00 is ANSI", 10, "00", usual},
      {"empty is ANSI", 10, "", usual},
      {"minutes between blanks", 12, " 45 ", usual},
      {"minutes with a word", 12, "45 min", with([](CallFields& f) { f.MinutesLeft = 0; })},
      {"minutes with a sign", 12, "+45", usual},
      {"negative minutes", 12, "-3", with([](CallFields& f) { f.MinutesLeft = -3; })},
      {"a sign alone", 12, "-", with([](CallFields& f) { f.MinutesLeft = 0; })},
      {"a sysop's minutes", 12, "99999", with([](CallFields& f) { f.MinutesLeft = 32767; })},
      {"far too many minutes", 12, "123456789012345678901234567890",
       with([](CallFields& f) { f.MinutesLeft = 32767; })},
      {"far too few minutes", 12, "-99999", with([](CallFields& f) { f.MinutesLeft = -32768; })},
      {"security's low 16 bits", 11, "70000", with([](CallFields& f) { f.SecurityLevel = 4464; })},
      {"security 65535", 11, "65535", with([](CallFields& f) { f.SecurityLevel = -1; })},
      {"security 32768", 11, "32768", with([](CallFields& f) { f.SecurityLevel = -32768; })},
      {"security hex", 11, "$FF", with([](CallFields& f) { f.SecurityLevel = 0; })},
      {"security 1e3", 11, "1e3", with([](CallFields& f) { f.SecurityLevel = 0; })},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = DropLines();
    if (c.Line > 0) lines[c.Line - 1] = c.Text;
    EXPECT_EQ(Read(Joined(lines)), c.Expected) << c.Name;
  }
}

TEST_F(DropFile, ShortLongAndUnixFiles) {
  // Five lines: ANSI, no security, no minutes.
  std::vector<std::string> lines = DropLines();
  lines.resize(5);
  EXPECT_EQ(Read(Joined(lines)), (CallFields{"THE BOARD", "John Smith", false, 0, "2400 BAUD,N,8,1", 1, 0, 0}));
  // Lines past the twelfth, a Unix editor's line ends, another spelling of the name.
  lines = DropLines();
  // Values that would show if they were taken for the port or the graphics mode.
  lines.push_back("COM3");
  lines.push_back("0");
  EXPECT_EQ(Read(Joined(lines, "\n"), "dorinfo1.def"),
            (CallFields{"THE BOARD", "John Smith", false, 0, "2400 BAUD,N,8,1", 1, 100, 45}));
  // A line of 300 characters counts as one line.
  lines = DropLines();
  // Split in two at 255 characters, this line would push security 100 into the place of the
  // minutes.
  lines[5] = std::string(300, 'z');
  EXPECT_EQ(Read(Joined(lines)).MinutesLeft, 45);
}

TEST_F(DropFile, FillsStatusPageTwo) {
  std::vector<std::string> lines = DropLines();
  lines[0] = "dark STAR bbs";
  lines[2] = "smith-JONES";
  Read(Joined(lines));
  // Each word, and each part of a hyphenated name, gets its own capital.
  EXPECT_EQ(Session.StatusTop[2].View(), "BBS Name:   Dark Star Bbs");
  EXPECT_EQ(Session.StatusBottom[2].View(), "Sysop Name: John Smith-Jones");
}

// Lines 7 and 8 name the caller in the files BBSes write, but a DORINFO1.DEF
// is read as it always was: no caller, and page 4 stays empty.
TEST_F(DropFile, NamesNoCaller) {
  std::vector<std::string> lines = DropLines();
  lines[6] = "JANE";
  lines[7] = "CALLER";
  Read(Joined(lines));
  EXPECT_EQ(CallerName().Str(), "");
  EXPECT_EQ(Session.StatusTop[4].View(), "");
  EXPECT_EQ(Session.StatusBottom[4].View(), "");
}

TEST_F(DropFile, WritesItsDebugLines) {
  // Set after the defaults of SetUp; Read would set the defaults again before reading, so
  // GetDorinfo is called directly.
  Session.DebugLog = true;
  dir_.Write("DORINFO1.DEF", Joined(DropLines()));
  GetDorinfo();
  EXPECT_EQ(dir_.Read("KQ_Debug.Log"),
            "12-22-26  13:45:07   Searching For dorinfo1.def\r\n"
            "12-22-26  13:45:07   Reading Dorinfo\r\n"
            "12-22-26  13:45:07   Assigning Online Message Name for RA 1.xx\r\n"
            "12-22-26  13:45:07   Message name = \r\n"
            "12-22-26  13:45:07   GetDorinfo completed successfully!\r\n");
}

// 316 characters, so the texts made from it run past 255: "Cannot Find " leaves room for 243 of
// them, and the second line of the report loses its ending altogether.
const std::string LongPath = "/bbs/" + std::string(300, 'n') + "/DOOR32.SYS";

// Every line of the report and of the debug log holds 255 characters.
std::string Line(const std::string& text) { return text.substr(0, 255); }

// The log's last line names the file looked for; DORINFOn.DEF keeps the
// line BBS tools match, whatever its node or path.
TEST(MissingDropFile, EndsWithReasonFourAndALogEntryThatNamesIt) {
  struct Case {
    std::string Named;  // on the command line; empty for DORINFO1.DEF in the working directory
    std::string Long, Short;
  } cases[] = {
      {"", "Cannot Find Dorinfo1.def", "Dorinfo1.Def file not found"},
      {"node2/DORINFO2.DEF", "Cannot Find Dorinfo1.def", "Dorinfo1.Def file not found"},
      {"/sbbs/node2/DOOR32.SYS", "Cannot Find /sbbs/node2/DOOR32.SYS", "/sbbs/node2/DOOR32.SYS file not found"},
      {"node2/door.sys", "Cannot Find node2/door.sys", "node2/door.sys file not found"},
      {LongPath, "Cannot Find " + LongPath, LongPath + " file not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Named);
    // A new directory for each case, as the logs are compared whole and must not hold entries of
    // an earlier run.
    TempDir dir;
    ProcessOptions options;
    options.WorkingDirectory = dir.Path();
    // KQ_DEBUG turns on the debug log in the child. The other options matter in an
    // AddressSanitizer build: no leak reports, and the program may install its own handler for
    // SIGSEGV.
    options.Environment = {{"KQ_DEBUG", "on"},
                           {"ASAN_OPTIONS", "detect_leaks=0:allow_user_segv_handler=1:handle_abort=0"}};
    std::vector<std::string> argv{TestProgramDirectory() + "/door_probe", "dropfile"};
    // Without this argument the probe names no file and GetDorinfo looks for its default one.
    if (!c.Named.empty()) argv.push_back(c.Named);
    const ProcessResult result = RunProcess(argv, options);
    // A missing drop file still ends with exit code 0; the reason is in the texts.
    EXPECT_EQ(result.ExitCode, 0);
    // Node 01 stands even for a path under node2, since no file was read that could give another
    // number.
    const std::string head = "Date : 12-22-26 At 13:45:07\nProgram Termination\nNode : 01\n";
    EXPECT_EQ(result.Out, head + Line(c.Long) + "\n" + Line(c.Short) + "\n");
    const std::string logHead = "Date : 12-22-26 At 13:45:07\r\nProgram Termination\r\nNode : 01\r\n";
    EXPECT_EQ(dir.Read("PROG_ERR.LOG"), logHead + Line(c.Long) + "\r\n");
    // The debug log has the path as named, even for DORINFO2.DEF, which the report above calls
    // Dorinfo1.def.
    const std::string lookedFor = c.Named.empty() ? "dorinfo1.def" : c.Named;
    EXPECT_EQ(dir.Read("KQ_Debug.Log"), Line("12-22-26  13:45:07   Searching For " + lookedFor) + "\r\n" +
                                            Line("12-22-26  13:45:07   Could not find " + lookedFor) + "\r\n");
  }
}

}  // namespace
