/*
 * Checks how the program ends: the exit code, the console text and the entry in PROG_ERR.LOG for
 * normal ends, exit reasons, run-time errors and signals. Each ending happens in a separate probe
 * process, since it would take the test down with it; the fixture passes the scenario as arguments
 * and reads the log afterwards. Runs within one test share a directory and the log is appended to,
 * so tests that loop over cases and read the log delete it first. The last tests call the text
 * functions directly.
 */
#include "door/termination.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

// Runs the probe in its own directory, where PROG_ERR.LOG lands.
class Ending : public ::testing::Test {
 protected:
  ProcessResult Run(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{TestProgramDirectory() + "/termination_probe"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ProcessOptions options;
    options.WorkingDirectory = dir_.Path();
    // In a build with AddressSanitizer these let the probe's own handler for memory faults stay in
    // force and keep a leak report from changing the exit code. Other builds ignore them.
    options.Environment = {{"ASAN_OPTIONS", "detect_leaks=0:allow_user_segv_handler=1:handle_abort=0"}};
    return RunProcess(argv, options);
  }
  std::string Log() const { return dir_.Read("PROG_ERR.LOG"); }
  TempDir dir_;
};

// The log ends its lines with CR LF, while the console shows the same lines with a bare LF.
constexpr const char* CarrierEntry =
    "Date : 12-22-26 At 13:45:07\r\n"
    "Program Termination\r\n"
    "Node : 01\r\n"
    "Carrier Lost\r\n";

TEST_F(Ending, ANormalEndSaysSoAndLogsNothing) {
  const ProcessResult result = Run({"normal"});
  EXPECT_EQ(result.ExitCode, 0);
  EXPECT_EQ(result.Out, "Normal termination\n");
  EXPECT_FALSE(dir_.Has("PROG_ERR.LOG"));
}

TEST_F(Ending, AReasonIsShownAndLoggedAndEndsWithCodeZero) {
  const ProcessResult result = Run({"reason", "1"});
  EXPECT_EQ(result.ExitCode, 0);
  // The last line is the short text, which goes to the console only; the four before it are the
  // log entry.
  EXPECT_EQ(result.Out,
            "Date : 12-22-26 At 13:45:07\n"
            "Program Termination\n"
            "Node : 01\n"
            "Carrier Lost\n"
            "Carrier lost\n");
  EXPECT_EQ(Log(), CarrierEntry);
}

TEST_F(Ending, EveryReasonHasItsTexts) {
  struct Case {
    const char* Code;
    const char* Long;
    const char* Short;
  } cases[] = {
      {"2", "Time Limit Exceeded", "Time limit exceeded"},
      {"3", "User Inactivity Timeout", "User inactivity timeout"},
      {"4", "Cannot Find Dorinfo1.def", "Dorinfo1.Def file not found"},
      {"6", "Directory Change/Read Error", "Directory read/change error"},
      {"7", "CTS Timeout", "CTS - Clear To Send Error/Time Out"},
  };
  for (const Case& c : cases) {
    const ProcessResult result = Run({"reason", c.Code});
    EXPECT_EQ(result.ExitCode, 0) << c.Code;
    // The three lines must follow each other directly, so a long text paired with the wrong short
    // one is caught.
    EXPECT_NE(result.Out.find(std::string("Node : 01\n") + c.Long + "\n" + c.Short + "\n"), std::string::npos)
        << result.Out;
  }
}

TEST_F(Ending, TheConfigurationReasonIsShownThenTheNormalEnd) {
  const ProcessResult result = Run({"show-reason", "10"});
  // The probe returns 3 when a scenario comes back to it, so 0 shows that ShowExitReason ends the
  // program itself for this reason.
  EXPECT_EQ(result.ExitCode, 0);
  EXPECT_EQ(result.Out, "VALDREK.CFG not found, please check documentation\nNormal termination\n");
  EXPECT_FALSE(dir_.Has("PROG_ERR.LOG"));
}

TEST_F(Ending, TwoEndsLeaveTwoEntriesTheOlderFirst) {
  Run({"reason", "1"});
  Run({"reason", "3"});
  EXPECT_EQ(Log(), std::string(CarrierEntry) +
                       "Date : 12-22-26 At 13:45:07\r\n"
                       "Program Termination\r\n"
                       "Node : 01\r\n"
                       "User Inactivity Timeout\r\n");
}

TEST_F(Ending, AFaultIsLoggedWithItsAddressAndBecomesTheExitCode) {
  // The probe reads the error number as decimal and the two address parts as hex, so "12" and
  // "345" come out padded as 0012 and 0345.
  const ProcessResult result = Run({"fault", "2", "12", "345"});
  EXPECT_EQ(result.ExitCode, 2);
  const std::string entry =
      "Date : 12-22-26 At 13:45:07\r\n"
      "Run-time error occurred\r\n"
      "Node : 01\r\n"
      "Exitcode = 2\r\n"
      "DOS ERROR      :File not found\r\n"
      "Address of error:\r\n"
      "  Segment: 0012\r\n"
      "  Offset:  0345\r\n";
  EXPECT_EQ(Log(), entry);
  std::string console = entry;
  // Each pass turns one CR LF into a LF, so the string gets shorter and the search from the start
  // comes to an end.
  for (std::size_t at; (at = console.find("\r\n")) != std::string::npos;) console.replace(at, 2, 1, '\n');
  // The report cleared the address, so the run-time adds no message of its own.
  EXPECT_EQ(result.Out, console);
}

// The caller's line comes right after the node, in both kinds of entry, on
// the console as in the log; a call that names nobody keeps the entry as it
// was (the tests above).
TEST_F(Ending, ANamedCallerIsTheEntrysUser) {
  struct Case {
    const char* Name;
    std::string Alias, RealName;
    std::vector<std::string> Scenario;
    std::string Entry;
  };
  const std::string reasonHead = "Date : 12-22-26 At 13:45:07\r\nProgram Termination\r\nNode : 01\r\n";
  const std::string faultHead = "Date : 12-22-26 At 13:45:07\r\nRun-time error occurred\r\nNode : 01\r\n";
  const std::string faultTail =
      "Exitcode = 2\r\nDOS ERROR      :File not found\r\nAddress of error:\r\n"
      "  Segment: 0012\r\n  Offset:  0345\r\n";
  // The alias is preferred, the real name is used when the alias is empty, and with both empty
  // there is no User line. Each control character becomes one question mark: escape, bell and
  // backspace are replaced, while the "[2J" after the escape stays as plain text.
  const Case cases[] = {
      {"the alias", "Johnny", "John Smith", {"reason", "1"}, reasonHead + "User : Johnny\r\nCarrier Lost\r\n"},
      {"the real name", "", "John Smith", {"reason", "2"}, reasonHead + "User : John Smith\r\nTime Limit Exceeded\r\n"},
      {"a fault", "Johnny", "", {"fault", "2", "12", "345"}, faultHead + "User : Johnny\r\n" + faultTail},
      {"control characters", "\x1b[2J\a\bJo", "", {"reason", "1"}, reasonHead + "User : ?[2J??Jo\r\nCarrier Lost\r\n"},
      {"nobody", "", "", {"reason", "1"}, CarrierEntry},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::remove(dir_.File("PROG_ERR.LOG").c_str());
    // The probe looks for "--caller" only as its first argument, so it stands before the scenario.
    // It is passed even for nobody, with two empty names.
    std::vector<std::string> arguments{"--caller", c.Alias, c.RealName};
    arguments.insert(arguments.end(), c.Scenario.begin(), c.Scenario.end());
    const ProcessResult result = Run(arguments);
    EXPECT_EQ(Log(), c.Entry);
    std::string console = c.Entry;
    for (std::size_t at; (at = console.find("\r\n")) != std::string::npos;) console.replace(at, 2, 1, '\n');
    // Only the beginning is compared, because an exit reason adds its short text after the entry.
    EXPECT_EQ(result.Out.substr(0, console.size()), console);
  }
}

TEST_F(Ending, AFaultInsideTheReportEndsAtOnceWithItsNumber) {
  // A directory where the log should be: the report's append fails.
  dir_.MakeDirectory("PROG_ERR.LOG");
  const ProcessResult result = Run({"reason", "1"});
  // The failed append replaces the code 0 of a reason with its own error number. The probe's hook
  // aborts on a second run, so this code also shows that the report was not started again.
  EXPECT_EQ(result.ExitCode, 5);
  EXPECT_NE(result.Out.find("Carrier Lost\n"), std::string::npos);
  EXPECT_EQ(result.Out.find("Carrier lost\n"), std::string::npos) << "the report was abandoned";
  EXPECT_NE(result.Out.find("Runtime error 5 at "), std::string::npos) << result.Out;
}

TEST_F(Ending, TheExitProcedureRunsOnceWhenItsHookFaults) {
  // The hook in this scenario raises error 101 instead of writing the report, which is why no log
  // appears. Called a second time it would abort, and the exit code would not be 101.
  const ProcessResult result = Run({"hook-faults"});
  EXPECT_EQ(result.ExitCode, 101);
  EXPECT_NE(result.Out.find("Runtime error 101 at "), std::string::npos) << result.Out;
  EXPECT_FALSE(dir_.Has("PROG_ERR.LOG"));
}

// The address a fault reports, as the number addr2line takes.
unsigned long LoggedAddress(const std::string& log) {
  unsigned segment = 0, offset = 0;
  const auto at = log.find("  Segment: ");
  if (at == std::string::npos) return 0;
  std::sscanf(log.c_str() + at, "  Segment: %4x\r\n  Offset:  %4x", &segment, &offset);
  // The segment is the upper half: 0012 and 0345 give 0x120345. A log without an address gives 0.
  return (static_cast<unsigned long>(segment) << 16) | offset;
}

std::string FunctionAt(unsigned long address) {
  // The address is handed over unchanged, so it has to be one that addr2line can find in the
  // executable file itself.
  const std::string command = "addr2line -f -e " + TestProgramDirectory() + "/termination_probe 0x" + [&] {
    char hex[32];
    std::snprintf(hex, sizeof hex, "%lx", address);
    return std::string(hex);
  }();
  std::string function;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char line[512];
    // With -f the function name comes on the first line and the source position on the next, so
    // one line is enough. The result stays empty if the command gives nothing.
    if (std::fgets(line, sizeof line, pipe)) function = line;
    pclose(pipe);
  }
  return function;
}

TEST_F(Ending, FatalSignalsAreFaultsWithTheirRunTimeNumbers) {
  struct Case {
    std::vector<std::string> Scenario;
    int Code;
    const char* Text;
  } cases[] = {
      {{"null-pointer"}, 216, "FATAL ERROR    :216"},
      {{"divide"}, 200, "FATAL ERROR    :Division by zero"},
      {{"stack-overflow"}, 202, "FATAL ERROR    :Stack overflow"},
      {{"run-error", "106"}, 106, "I/O ERROR      :Bad numeric format"},
      {{"stop-signal"}, 255, "UNKNOWN ERROR  :255"},
      {{"stop-signal", std::to_string(SIGUSR1)}, 255, "UNKNOWN ERROR  :255"},
      {{"stop-signal", std::to_string(SIGALRM)}, 255, "UNKNOWN ERROR  :255"},
      {{"stop-signal", std::to_string(SIGXCPU)}, 255, "UNKNOWN ERROR  :255"},
  };
  for (const Case& c : cases) {
    // Four cases in a row expect code 255 with the same text, so an entry left by one would let
    // the next pass without writing its own.
    std::remove(dir_.File("PROG_ERR.LOG").c_str());
    const ProcessResult result = Run(c.Scenario);
    EXPECT_EQ(result.ExitCode, c.Code) << c.Scenario[0] << "\n" << result.Out << result.Err;
    // The text line must come right after the code, so the number and its meaning are checked as a
    // pair.
    EXPECT_NE(Log().find(std::string("Exitcode = ") + std::to_string(c.Code) + "\r\n" + c.Text + "\r\n"),
              std::string::npos)
        << c.Scenario[0] << "\n"
        << Log();
  }
}

TEST_F(Ending, AFaultAddressLeadsBackToTheFaultingFunction) {
  const ProcessResult result = Run({"null-pointer"});
  ASSERT_EQ(result.ExitCode, 216);
  // addr2line prints the mangled name here, which contains the plain one, so the test searches for
  // it instead of comparing the whole line.
  EXPECT_NE(FunctionAt(LoggedAddress(Log())).find("CrashByNullPointer"), std::string::npos);
}

#if defined(__SANITIZE_ADDRESS__)
// GCC defines this macro, while Clang answers through __has_feature. That question has a nested
// #if of its own because a compiler without __has_feature could not parse it.
constexpr bool UnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool UnderAddressSanitizer = true;
#else
constexpr bool UnderAddressSanitizer = false;
#endif
#else
constexpr bool UnderAddressSanitizer = false;
#endif

TEST_F(Ending, RunningOutOfMemoryIsAHeapOverflow) {
  if (UnderAddressSanitizer) GTEST_SKIP() << "the sanitizer's allocator reports this itself";
  // The probe asks for 2 to the power of 62 bytes, more than any allocator can supply, so the
  // allocation fails at once without using up the machine's memory.
  const ProcessResult result = Run({"out-of-memory"});
  EXPECT_EQ(result.ExitCode, 203);
  EXPECT_NE(Log().find("FATAL ERROR    :Heap overflow (Not enough memory to run)\r\n"), std::string::npos);
}

// The cases sit at the edges of the ranges: 1 to 99 are DOS errors, 100 to 149 I/O, up to 199
// critical, 200 to 249 fatal, and 250, zero and negative numbers are unknown. The label is padded
// to 15 characters before the colon, and a code without a text of its own shows its number.
TEST(RunErrorText, LabelsEveryCategoryAndFallsBackToTheNumber) {
  struct Case {
    std::int16_t Code;
    const char* Text;
  } cases[] = {
      {1, "DOS ERROR      :1"},
      {2, "DOS ERROR      :File not found"},
      {17, "DOS ERROR      :Can't rename across drives"},
      {99, "DOS ERROR      :99"},
      {100, "I/O ERROR      :Disk read error, read past eof on Typed File"},
      {106, "I/O ERROR      :Bad numeric format"},
      {149, "I/O ERROR      :149"},
      {152, "CRITICAL ERROR :Drive not ready"},
      {199, "CRITICAL ERROR :199"},
      {203, "FATAL ERROR    :Heap overflow (Not enough memory to run)"},
      {207, "FATAL ERROR    :Bad floating point operation"},
      {249, "FATAL ERROR    :249"},
      {250, "UNKNOWN ERROR  :250"},
      {0, "UNKNOWN ERROR  :0"},
      {-3, "UNKNOWN ERROR  :-3"},
  };
  for (const Case& c : cases) EXPECT_EQ(RunErrorText(c.Code).View(), c.Text) << c.Code;
}

// Short values are padded with zeros on the left, which keeps the segment and offset columns of
// the log four digits wide.
TEST(HexWord, IsFourUpperCaseDigits) {
  EXPECT_EQ(HexWord(0x12).View(), "0012");
  EXPECT_EQ(HexWord(0x345).View(), "0345");
  EXPECT_EQ(HexWord(0xBEEF).View(), "BEEF");
  EXPECT_EQ(HexWord(0).View(), "0000");
}

// The two reasons with an empty long text are also the ones whose endings above leave no log
// entry.
TEST(ExitReasonText, IsEmptyForReasonsWithoutALongText) {
  EXPECT_EQ(ExitReasonText(ExitReason::Normal).View(), "");
  EXPECT_EQ(ExitReasonText(ExitReason::ConfigFileMissing).View(), "");
  EXPECT_EQ(ExitReasonText(ExitReason::SendTimeout).View(), "CTS Timeout");
}

}  // namespace
