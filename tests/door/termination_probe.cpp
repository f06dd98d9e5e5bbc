// Ends the way its argument says, after the start-up the door itself makes:
// run-time signals, the toolkit defaults and the termination report. Before
// it, "--caller ALIAS REAL" names the caller as a drop file would.

#include <signal.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "door/termination.h"
#include "platform/runtime.h"
#include "session/session.h"
#include "tests/support/fake_clock.h"

namespace {

FakeClock fixedClock({2026, 12, 22}, {13, 45, 7, 0});
int reportRuns = 0;

void CountedReport() {
  ++reportRuns;
  if (reportRuns > 1) std::abort();
  WriteTerminationReport();
}

__attribute__((noinline)) void CrashByNullPointer() {
  volatile int* nowhere = nullptr;
  *nowhere = 1;
}

// The sanitizers' own check would catch it before the processor does.
__attribute__((noinline, no_sanitize("integer-divide-by-zero"))) int DivideBy(int divisor) {
  volatile int by = divisor;
  return 100 / by;
}

// Deep enough for any stack: the limit is never reached.
__attribute__((noinline)) int Recurse(long depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  if (depth == -1) return frame[0];
  return Recurse(depth + 1) + frame[0];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  UseClock(fixedClock);
  InstallRunTimeSignals();
  SetToolkitDefaults();
  Session.UserExitHook = CountedReport;
  if (std::string_view(argv[1]) == "--caller" && argc > 4) {
    Session.CallerAlias = argv[2];
    Session.CallerRealName = argv[3];
    argv += 3;
    argc -= 3;
  }
  const std::string_view scenario = argv[1];

  if (scenario == "normal") EndProgram(ExitReason::Normal);
  if (scenario == "reason") EndProgram(static_cast<ExitReason>(std::atoi(argv[2])));
  if (scenario == "show-reason") ShowExitReason(static_cast<ExitReason>(std::atoi(argv[2])));
  if (scenario == "fault") {
    // A fault at a given address: what RunErrorAt records for a real one.
    RunTime.ErrorAddress = FaultAddress{static_cast<std::uint16_t>(std::strtol(argv[3], nullptr, 16)),
                                        static_cast<std::uint16_t>(std::strtol(argv[4], nullptr, 16))};
    Halt(static_cast<std::int16_t>(std::atoi(argv[2])));
  }
  if (scenario == "run-error") RunError(static_cast<std::int16_t>(std::atoi(argv[2])));
  if (scenario == "null-pointer") CrashByNullPointer();
  if (scenario == "divide") return DivideBy(0);
  if (scenario == "stack-overflow") return Recurse(0);
  if (scenario == "out-of-memory") {
    volatile std::size_t huge = static_cast<std::size_t>(1) << 62;
    return static_cast<int>(*new char[huge]);
  }
  if (scenario == "stop-signal") {
    raise(argc > 2 ? std::atoi(argv[2]) : SIGTERM);
    ActOnStopSignal();
  }
  if (scenario == "hook-faults") {
    // The report itself faults: the program ends at once with that fault.
    Session.UserExitHook = [] {
      ++reportRuns;
      if (reportRuns > 1) std::abort();
      RunError(101);
    };
    EndProgram(ExitReason::CarrierLost);
  }
  return 3;  // the scenario did not end the program
}
