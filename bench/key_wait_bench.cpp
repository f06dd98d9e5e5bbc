// bench-key-wait: the processor time the door uses while it waits for a key.
// The real GetKey waits in a remote session with the status line shown, on
// the emulated driver's fd:N channel over a socket pair; a child process
// plays the caller and sends its key after the wait time. The door's own
// user and system time over the wait come from getrusage.

#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "bench/bench_support.h"
#include "line/emulated_fossil.h"
#include "localscreen/wait.h"
#include "platform/release.h"
#include "platform/runtime.h"
#include "screen/video.h"
#include "session/session.h"
#include "terminal/fossil_port.h"
#include "terminal/input.h"

namespace {

constexpr const char* Usage =
    "Usage: bench-key-wait [--seconds N]\n"
    "  --seconds N  how long the caller waits before sending its key (default 30)\n";

// Counts the turns of the wait that slept, then sleeps as the machine does.
class CountingWaiter final : public Waiter {
 public:
  explicit CountingWaiter(Waiter& waiter) : waiter_(waiter) {}
  bool KeyPressed() override { return waiter_.KeyPressed(); }
  std::uint8_t ReadKey() override { return waiter_.ReadKey(); }
  bool KeysEnded() override { return waiter_.KeysEnded(); }
  void WaitForInput(const FossilWaitSet& line, int milliseconds) override {
    ++Sleeps;
    waiter_.WaitForInput(line, milliseconds);
  }
  void Pause(int milliseconds) override { waiter_.Pause(milliseconds); }
  long Sleeps = 0;

 private:
  Waiter& waiter_;
};

double Seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

[[noreturn]] void PlayCaller(int line, int seconds) {
  sleep(static_cast<unsigned>(seconds));
  [[maybe_unused]] const ssize_t sent = write(line, "k", 1);
  char buffer[4096];
  while (read(line, buffer, sizeof buffer) > 0) {
  }
  _exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 30;
  for (int index = 1; index < argc; ++index) {
    const std::string argument = argv[index];
    if (argument == "--seconds" && index + 1 < argc) {
      seconds = std::atoi(argv[++index]);
    } else {
      return EndWithUsage(Usage, argument);
    }
  }
  if (seconds < 1) seconds = 1;

  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return 1;
  const pid_t caller = fork();
  if (caller < 0) return 1;
  if (caller == 0) {
    close(ends[0]);
    PlayCaller(ends[1], seconds);
  }
  close(ends[1]);

  setenv("FOSSIL_COM1", ("fd:" + std::to_string(ends[0])).c_str(), 1);
  InstallRunTimeSignals();
  SetToolkitDefaults();
  DetectVideo();
  InstallEmulatedFossil();
  CountingWaiter waiter(CurrentWaiter());
  UseWaiter(waiter);
  Session.LocalMode = false;
  Session.MinutesLeft = 32767;
  Session.IdleLimit = 255;  // a long run must not end idle
  Session.StatusLineOn = true;
  Session.StatusTop[1] = "Valdrek v3.7 bench                                             Time Left : ~R";
  Session.StatusBottom[1] = "Graphics Mode : ~A";
  if (!FossilDetect()) return 1;

  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  const auto start = std::chrono::steady_clock::now();
  const std::uint8_t key = GetKey();
  const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - start;
  getrusage(RUSAGE_SELF, &after);
  // The line's flags and the sysop's terminal, if the screen was shown there, go back.
  ReleasePlatform();
  close(ends[0]);
  waitpid(caller, nullptr, 0);

  const double user = Seconds(after.ru_utime) - Seconds(before.ru_utime);
  const double system = Seconds(after.ru_stime) - Seconds(before.ru_stime);
  std::printf("key %d after a wait of %.1f s, %ld turns of the wait that slept\n", key, waited.count(), waiter.Sleeps);
  std::printf("processor time: %.2f ms user, %.2f ms system\n", user * 1e3, system * 1e3);
  std::printf("share of one core: %.4f %% (goal: under 1 %%)\n", (user + system) / waited.count() * 100.0);
  return 0;
}
