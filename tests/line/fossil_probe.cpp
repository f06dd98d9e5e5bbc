// A remote session on COM1 that does what its arguments say, after the
// start-up the door itself makes: run-time signals, the toolkit defaults, the
// termination report, and the emulated driver or a scripted one.

#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <string_view>

#include "door/termination.h"
#include "line/emulated_fossil.h"
#include "platform/console.h"
#include "platform/runtime.h"
#include "session/session.h"
#include "terminal/fossil_port.h"
#include "tests/support/fake_clock.h"
#include "tests/support/scripted_fossil.h"

namespace {

FakeClock fixedClock({2026, 12, 22}, {13, 45, 7, 0});
ScriptedFossil scripted;

void CheckCarrier() {
  if (!CarrierPresent()) EndProgram(ExitReason::CarrierLost);
}

void Send(std::string_view text) {
  for (const char character : text) FossilSend(static_cast<std::uint8_t>(character));
}

// The key wait as the door makes it: flush, look, then sleep on the line.
std::uint8_t WaitForKey() {
  for (;;) {
    FlushFossilOutput();
    CheckCarrier();
    if (InputReady()) return FossilReceive(Session.ComPort);
    FossilWaitSet wait = LineWaitDescriptors();
    poll(wait.Descriptors.data(), wait.Count, 5000);
  }
}

// Pieces of ten characters with the carrier looked at around each, as the
// output layer's timer work does.
[[noreturn]] void Flood(long bytes) {
  for (long sent = 0; sent < bytes; sent += 10) {
    CheckCarrier();
    Send("0123456789");
  }
  EndProgram(ExitReason::Normal);
}

[[noreturn]] void Echo() {
  ConsoleLine("line open");
  Send("READY\r\n");
  for (;;) {
    const std::uint8_t key = WaitForKey();
    if (key == 'q') EndProgram(ExitReason::Normal);
    FossilSend(key);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string_view scenario = argv[1];
  UseClock(fixedClock);
  InstallRunTimeSignals();
  SetToolkitDefaults();
  Session.UserExitHook = WriteTerminationReport;
  Session.LocalMode = false;
  Session.ComPort = 0;

  if (scenario.starts_with("scripted")) {
    scripted.Answers1C = true;
    scripted.TimeOutOnTransmit = scenario == "scripted-timeout";
    scripted.StatusCallsWithoutRoom = scenario == "scripted-no-room" ? -1 : 0;
    InstallFossilDriver(scripted);
    SetTransmitterWaitLimit(std::chrono::milliseconds(100));
  } else {
    EmulatedFossilOptions options;
    if (argc > 3) options.SendTimeout = std::chrono::milliseconds(std::atol(argv[3]));
    options.EndFlushLimit = std::chrono::milliseconds(500);
    InstallEmulatedFossil(options);
  }
  if (!FossilDetect()) {
    ConsoleLine("no FOSSIL");
    EndProgram(ExitReason::Normal);
  }
  if (scenario.starts_with("scripted")) {
    Send("x");
    EndProgram(ExitReason::Normal);
  }
  if (scenario == "flood") Flood(std::atol(argv[2]));
  if (scenario == "echo") Echo();
  return 3;
}
