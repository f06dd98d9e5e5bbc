// The key wait in a real process, after the toolkit's start-up: "local" reads
// the sysop's keys from standard input, "remote" the caller's from COM1 (its
// channel set by FOSSIL_COM1). Each key read goes to standard output with the
// status page and Snoop; q ends the run normally. The clock is fixed.

#include <unistd.h>

#include <string>
#include <string_view>

#include "door/startup.h"
#include "door/termination.h"
#include "session/session.h"
#include "terminal/fossil_port.h"
#include "terminal/input.h"
#include "tests/support/fake_clock.h"

namespace {

FakeClock fixedClock({2026, 12, 22}, {13, 45, 7, 0});

void Print(const std::string& text) {
  [[maybe_unused]] const ssize_t ignored = write(STDOUT_FILENO, text.data(), text.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string_view scenario = argv[1];
  UseClock(fixedClock);
  StartToolkit();
  Session.MinutesLeft = 60;
  if (scenario == "remote") {
    Session.LocalMode = false;
    if (!FossilDetect()) EndProgram(ExitReason::Normal);
  }
  for (;;) {
    const std::uint8_t key = GetKey();
    Print(std::to_string(key) + " page " + std::to_string(Session.StatusPage) + " snoop " +
          std::to_string(Session.Snoop) + "\n");
    if (key == 'q') EndProgram(ExitReason::Normal);
  }
}
