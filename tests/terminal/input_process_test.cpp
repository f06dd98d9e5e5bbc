// The key wait on the machine's own keyboard, wait and line, in a real process.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

ProcessResult RunProbe(const TempDir& dir, const std::string& scenario, const std::string& input,
                       const std::string& line = "") {
  ProcessOptions options;
  options.WorkingDirectory = dir.Path();
  options.Input = input;
  options.Environment = {{"ASAN_OPTIONS", "detect_leaks=0:allow_user_segv_handler=1:handle_abort=0"}};
  if (!line.empty()) options.Environment.emplace_back("FOSSIL_COM1", line);
  return RunProcess({TestProgramDirectory() + "/input_probe", scenario}, options);
}

TEST(RealKeyWait, SysopKeysFromPipedInputThenTheirEndEndsTheLocalSession) {
  TempDir dir;
  // a, F3, Alt-D, b; then the input ends.
  const ProcessResult result = RunProbe(dir, "local",
                                        "a\x1bOR\x1b"
                                        "db");
  EXPECT_FALSE(result.TimedOut);
  EXPECT_EQ(result.ExitCode, 0);
  EXPECT_EQ(result.Out,
            "97 page 1 snoop 1\n"
            "98 page 3 snoop 1\n"
            "Date : 12-22-26 At 13:45:07\n"
            "Program Termination\n"
            "Node : 01\n"
            "Carrier Lost\n"
            "Carrier lost\n");
  EXPECT_EQ(dir.Read("PROG_ERR.LOG"),
            "Date : 12-22-26 At 13:45:07\r\n"
            "Program Termination\r\n"
            "Node : 01\r\n"
            "Carrier Lost\r\n");
}

TEST(RealKeyWait, CallersKeysComeThroughTheLine) {
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  fcntl(ends[1], F_SETFD, FD_CLOEXEC);  // the caller's end stays with the test
  // Both bytes come in one read: the second is already the driver's when the wait asks.
  ASSERT_EQ(write(ends[1], "xq", 2), 2);
  TempDir dir;
  const ProcessResult result = RunProbe(dir, "remote", "", "fd:" + std::to_string(ends[0]));
  close(ends[0]);
  close(ends[1]);
  EXPECT_FALSE(result.TimedOut);
  EXPECT_EQ(result.ExitCode, 0);
  EXPECT_EQ(result.Out, "120 page 1 snoop 1\n113 page 1 snoop 1\nNormal termination\n");
}

}  // namespace
