/*
 * Checks how the start-up acts on the environment variables OUTBUFF, KQ_DEBUG and RASEM. Most
 * tests run a probe program as a separate process in a temporary directory and compare its exit
 * code, output, screen dump and log files with exact texts. The last test calls
 * ReadEnvironmentSettings in this process instead, with a scripted FOSSIL driver that records the
 * calls made to the serial port.
 */
#include "door/startup.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <utility>
#include <vector>

#include "session/session.h"
#include "tests/support/process.h"
#include "tests/support/scripted_fossil.h"
#include "tests/support/temp_dir.h"

namespace {

using Environment = std::vector<std::pair<std::string, std::string>>;

// The space after FE also ends the hex escape, which would otherwise take in any hex digits that
// follow it.
constexpr const char* Banner = "row 2: \xFE Compiled Using KQDoor Version 3.2 Feb 26, 1992\n";

// The start-up in a real process of its own, in a directory of its own.
class StartUp : public ::testing::Test {
 protected:
  // The environment is taken by value because the sanitizer's options are appended to it before it
  // is moved into the process options.
  ProcessResult Run(const std::vector<std::string>& arguments, Environment environment = {}) {
    std::vector<std::string> argv{TestProgramDirectory() + "/door_probe"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ProcessOptions options;
    options.WorkingDirectory = dir_.Path();
    environment.emplace_back("ASAN_OPTIONS", "detect_leaks=0:allow_user_segv_handler=1:handle_abort=0");
    options.Environment = std::move(environment);
    return RunProcess(argv, options);
  }
  TempDir dir_;
};

TEST_F(StartUp, WithoutSettingsTheScreenShowsTheBannerAndNoLogIsKept) {
  const ProcessResult result = Run({"startup"});
  EXPECT_EQ(result.ExitCode, 0);
  EXPECT_EQ(result.Out, "OutputBuffered 0 DebugLog 0 LocalMode 1 MinutesLeft 5\nNormal termination\n");
  // Cleared, an empty line, the banner, the cursor below it.
  EXPECT_EQ(result.Err, std::string(Banner) + "cursor 3,1\n");
  EXPECT_FALSE(dir_.Has("KQ_Debug.Log"));
}

TEST_F(StartUp, OutbuffOnIsTakenInAnyCase) {
  const ProcessResult result = Run({"startup"}, {{"OUTBUFF", "oN"}});
  EXPECT_EQ(result.Out, "OutputBuffered 1 DebugLog 0 LocalMode 1 MinutesLeft 5\nNormal termination\n");
}

TEST_F(StartUp, TheDebugLogKeepsTheLinesOfEveryRun) {
  // Only the word itself in either case switches the log on: a leading space is not trimmed, and
  // no other word counts as yes.
  for (const char* value : {"yes", "off", " on"}) {
    const ProcessResult result = Run({"debug", "not kept"}, {{"KQ_DEBUG", value}});
    EXPECT_EQ(result.ExitCode, 0) << value;
  }
  EXPECT_FALSE(dir_.Has("KQ_Debug.Log"));

  EXPECT_EQ(Run({"debug", "first run"}, {{"KQ_DEBUG", "on"}}).ExitCode, 0);
  const ProcessResult second = Run({"debug", "second run"}, {{"KQ_DEBUG", "ON"}});
  EXPECT_EQ(second.ExitCode, 0);
  EXPECT_EQ(dir_.Read("KQ_Debug.Log"),
            "12-22-26  13:45:07   first run\r\n"
            "12-22-26  13:45:07   second run\r\n");
  // The notice of the log is cleared with the rest before the banner.
  EXPECT_EQ(second.Err, std::string(Banner) + "cursor 3,1\n");
}

TEST_F(StartUp, AnEnterableRasemPasses) {
  // "Sub\" and 41 letters make exactly 45 characters, so the last case below is cut just before
  // "\beyond" and still names this directory.
  dir_.MakeDirectory("Sub/" + std::string(41, 'x'));
  const std::string absolute = dir_.File("Sub");
  for (const std::string& rasem : {absolute, absolute + "\\", std::string("sub"), std::string("SUB\\"),
                                   "Sub\\" + std::string(41, 'x') + "\\beyond the 45 characters"}) {
    const ProcessResult result = Run({"startup"}, {{"RASEM", rasem}});
    EXPECT_EQ(result.ExitCode, 0) << rasem;
    EXPECT_EQ(result.Out, "OutputBuffered 0 DebugLog 0 LocalMode 1 MinutesLeft 5\nNormal termination\n") << rasem;
  }
}

TEST_F(StartUp, AMissingRasemEndsWithReasonSixAfterItsTwoLines) {
  const ProcessResult result = Run({"start"}, {{"RASEM", "C:\\RA\\nowhere\\"}});
  // The code is 0 although the reason is six, because the termination report runs here; the
  // Directories tests put their own hook in its place and see 6.
  EXPECT_EQ(result.ExitCode, 0);
  // The console gets the four lines of the log entry and then the short text of the reason, which
  // the log does not hold.
  EXPECT_EQ(result.Out,
            "Date : 12-22-26 At 13:45:07\n"
            "Program Termination\n"
            "Node : 01\n"
            "Directory Change/Read Error\n"
            "Directory read/change error\n");
  EXPECT_EQ(dir_.Read("PROG_ERR.LOG"),
            "Date : 12-22-26 At 13:45:07\r\n"
            "Program Termination\r\n"
            "Node : 01\r\n"
            "Directory Change/Read Error\r\n");
  EXPECT_EQ(result.Err,
            "row 1: A Directory Change error has occured trying to locate\n"
            "row 2: C:\\RA\\nowhere\n"
            "cursor 3,1\n");
}

TEST_F(StartUp, ClosedStandardDescriptorsAreOpenedOnNothing) {
  const ProcessResult result = Run({"closed-descriptors"});
  EXPECT_EQ(result.ExitCode, 0);
  EXPECT_EQ(result.Out, "open, next descriptor above 2\nNormal termination\n");
}

// OUTBUFF decides whether the start-up asks COM1 for hardware flow control.
TEST(EnvironmentSettings, FlowControlUnlessOutbuffIsOn) {
  struct Case {
    const char* Outbuff;  // nullptr: not set
    bool Buffered;
  } cases[] = {{nullptr, false}, {"ON", true}, {"on", true}, {"off", false}, {"ONE", false}};
  for (const Case& c : cases) {
    ScriptedFossil driver;
    InstallFossilDriver(driver);
    // The whole session is replaced first, so the port number has to be set after it. Port 0 is
    // COM1, the value expected in DX below.
    Session = DoorSession{};
    Session.ComPort = 0;
    if (c.Outbuff != nullptr) {
      setenv("OUTBUFF", c.Outbuff, 1);
    } else {
      unsetenv("OUTBUFF");
    }
    // A RASEM inherited from the tester's shell must not take part in this test.
    unsetenv("RASEM");
    ReadEnvironmentSettings();
    unsetenv("OUTBUFF");
    // The driver is local to this pass of the loop, so it is removed before it goes out of scope.
    RemoveFossilDriver();
    const char* name = c.Outbuff ? c.Outbuff : "unset";
    EXPECT_EQ(Session.OutputBuffered, c.Buffered) << name;
    // With buffering on, the driver is not called at all, so there is no first call to look at.
    if (c.Buffered) {
      EXPECT_TRUE(driver.Calls.empty()) << name;
      continue;
    }
    ASSERT_EQ(driver.Calls.size(), 1u) << name;
    EXPECT_EQ(driver.Calls[0].In.AX, 0x0F02) << name;  // function 0Fh, AL = 02h: CTS/RTS
    EXPECT_EQ(driver.Calls[0].In.DX, 0) << name;       // COM1
  }
}

}  // namespace
