// Ends that only a real process shows: the exit code, the console and
// PROG_ERR.LOG after a send time-out or a lost line, and the stdio channel,
// which is the process's own standard input and output.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/line/peer.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr const char* CtsEntry =
    "Date : 12-22-26 At 13:45:07\r\n"
    "Program Termination\r\n"
    "Node : 01\r\n"
    "CTS Timeout\r\n";

constexpr const char* CarrierEntry =
    "Date : 12-22-26 At 13:45:07\r\n"
    "Program Termination\r\n"
    "Node : 01\r\n"
    "Carrier Lost\r\n";

const std::pair<std::string, std::string> SanitizerOptions{"ASAN_OPTIONS",
                                                           "detect_leaks=0:allow_user_segv_handler=1:handle_abort=0"};

std::string Probe() { return TestProgramDirectory() + "/fossil_probe"; }

struct Finished {
  int ExitCode = -1;
  std::string Err;
};

// Runs the probe with the socket as its standard input and output, the way
// a Linux BBS runs a door, with the settings added to its environment;
// `talk` plays the caller meanwhile.
template <typename Talk>
Finished RunOnStandardStreams(const TempDir& dir, const std::vector<std::string>& arguments, Talk talk,
                              const std::vector<std::pair<std::string, std::string>>& environment = {}) {
  auto [door, caller] = SocketPair();
  int error[2];
  if (pipe2(error, O_CLOEXEC) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(caller.Get());
    dup2(door.Get(), STDIN_FILENO);
    dup2(door.Get(), STDOUT_FILENO);
    dup2(error[1], STDERR_FILENO);
    if (chdir(dir.Path().c_str()) != 0) _exit(126);
    setenv("FOSSIL_COM1", "stdio", 1);
    setenv(SanitizerOptions.first.c_str(), SanitizerOptions.second.c_str(), 1);
    for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(error[1]);
  door.Close();
  talk(caller, child);
  caller.Close();
  Finished finished;
  finished.Err = ReadBytes(error[0], 1 << 20, std::chrono::seconds(20));
  close(error[0]);
  int status = 0;
  if (waitpid(child, &status, WNOHANG) == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  if (WIFEXITED(status)) finished.ExitCode = WEXITSTATUS(status);
  return finished;
}

class LineEnd : public ::testing::Test {
 protected:
  void SetUp() override { signal(SIGPIPE, SIG_IGN); }

  ProcessResult Run(const std::vector<std::string>& arguments,
                    std::vector<std::pair<std::string, std::string>> environment = {}) {
    std::vector<std::string> argv{Probe()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ProcessOptions options;
    options.WorkingDirectory = dir_.Path();
    environment.push_back(SanitizerOptions);
    options.Environment = environment;
    return RunProcess(argv, options);
  }

  TempDir dir_;
};

TEST_F(LineEnd, ATransmitTimeOutEndsTheSessionWithReasonSeven) {
  for (const char* scenario : {"scripted-timeout", "scripted-no-room"}) {
    const ProcessResult result = Run({scenario});
    EXPECT_EQ(result.ExitCode, 0) << scenario;
    EXPECT_NE(result.Out.find("CTS Timeout\nCTS - Clear To Send Error/Time Out\n"), std::string::npos)
        << scenario << ": " << result.Out;
    EXPECT_EQ(dir_.Read("PROG_ERR.LOG"), CtsEntry) << scenario;
    std::remove(dir_.File("PROG_ERR.LOG").c_str());
  }
}

TEST_F(LineEnd, ALineThatTakesNothingEndsTheSessionWithReasonSeven) {
  auto [door, caller] = SocketPair();  // the caller never reads
  const ProcessResult result =
      Run({"flood", "100000000", "300"}, {{"FOSSIL_COM1", "fd:" + std::to_string(door.Get())}});
  EXPECT_EQ(result.ExitCode, 0);
  EXPECT_FALSE(result.TimedOut);
  EXPECT_NE(result.Out.find("CTS - Clear To Send Error/Time Out\n"), std::string::npos) << result.Out;
  EXPECT_EQ(dir_.Read("PROG_ERR.LOG"), CtsEntry);
}

TEST_F(LineEnd, AStdioLineCarriesTheSessionAndTheConsoleMovesToStandardError) {
  std::string seen;
  const Finished finished = RunOnStandardStreams(dir_, {Probe(), "echo"}, [&seen](Descriptor& caller, pid_t) {
    seen = ReadBytes(caller.Get(), 7);
    WriteBytes(caller.Get(), "hi");
    seen += ReadBytes(caller.Get(), 2);
    WriteBytes(caller.Get(), "q");
    seen += ReadBytes(caller.Get(), 1 << 20, std::chrono::seconds(20));  // until the door has ended
  });
  EXPECT_EQ(finished.ExitCode, 0);
  EXPECT_EQ(seen, "READY\r\nhi");
  EXPECT_EQ(finished.Err, "line open\nNormal termination\n");
}

TEST_F(LineEnd, AStdioCallerHangingUpInTheMiddleOfAScreenEndsWithCarrierLost) {
  const Finished finished = RunOnStandardStreams(dir_, {Probe(), "flood", "100000000"},
                                                 [](Descriptor& caller, pid_t) { ReadBytes(caller.Get(), 1000); });
  EXPECT_EQ(finished.ExitCode, 0);
  EXPECT_NE(finished.Err.find("Carrier Lost\nCarrier lost\n"), std::string::npos) << finished.Err;
  EXPECT_EQ(dir_.Read("PROG_ERR.LOG"), CarrierEntry);
}

// The line's first write (the probe's READY after its console line) made to
// fail once by the fault library: every error but a retried one is a line
// that is gone, Carrier Lost; EINTR and EAGAIN are written again.
TEST_F(LineEnd, ALineWriteThatFailsOnceIsLostCarrierUnlessItIsRetried) {
  struct Case {
    const char* Errno;
    bool Lost;
  } cases[] = {{"EPIPE", true},  {"ECONNRESET", true}, {"EIO", true},
               {"ENOSPC", true}, {"EINTR", false},     {"EAGAIN", false}};
  for (const Case& c : cases) {
    std::string seen;
    const Finished finished = RunOnStandardStreams(dir_, {Probe(), "echo"},
                                                   [&seen](Descriptor& caller, pid_t) {
                                                     seen = ReadBytes(caller.Get(), 7, std::chrono::seconds(2));
                                                     WriteBytes(caller.Get(), "q");
                                                     seen += ReadBytes(caller.Get(), 1 << 20, std::chrono::seconds(20));
                                                   },
                                                   {{"LD_PRELOAD", FAULTS_LIBRARY_PATH},
                                                    {"VALDREK_FAULTS_PROGRAM", "fossil_probe"},
                                                    {"VALDREK_FAULT", std::string("write:2:") + c.Errno}});
    EXPECT_EQ(finished.ExitCode, 0) << c.Errno;
    if (c.Lost) {
      EXPECT_EQ(seen, "") << c.Errno;
      EXPECT_NE(finished.Err.find("Carrier Lost\nCarrier lost\n"), std::string::npos) << c.Errno << finished.Err;
      EXPECT_EQ(dir_.Read("PROG_ERR.LOG"), CarrierEntry) << c.Errno;
    } else {
      EXPECT_EQ(seen, "READY\r\n") << c.Errno;
      EXPECT_EQ(finished.Err, "line open\nNormal termination\n") << c.Errno;
      EXPECT_FALSE(dir_.Has("PROG_ERR.LOG")) << c.Errno;
    }
    std::remove(dir_.File("PROG_ERR.LOG").c_str());
  }
}

TEST_F(LineEnd, AStopSignalEndsTheDoorWhileItWaitsForTheLine) {
  // The caller reads nothing; the door waits (for up to a minute) to send more.
  const Finished finished =
      RunOnStandardStreams(dir_, {Probe(), "flood", "100000000", "60000"}, [](Descriptor& caller, pid_t door) {
        ReadBytes(caller.Get(), 1);
        // A signal counts once the door sleeps on the line; until it has ended, signal again.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        siginfo_t ended{};
        while (std::chrono::steady_clock::now() < deadline) {
          kill(door, SIGTERM);
          ended.si_pid = 0;
          if (waitid(P_PID, static_cast<id_t>(door), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid != 0)
            break;
          poll(nullptr, 0, 20);
        }
      });
  EXPECT_EQ(finished.ExitCode, 255);
}

}  // namespace
