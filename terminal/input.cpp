#include "terminal/input.h"

#include <limits>

#include "localscreen/key_decoder.h"
#include "localscreen/wait.h"
#include "platform/clock.h"
#include "platform/runtime.h"
#include "session/end_program.h"
#include "session/session.h"
#include "terminal/fossil_port.h"
#include "terminal/status_line.h"

namespace {

constexpr std::uint8_t Bell = 7;
constexpr int IdleEndPauseMilliseconds = 1000;
constexpr int StepMilliseconds = 5000;

bool LocalKeyWaits() { return CurrentWaiter().KeyPressed(); }

bool CallerKeyWaits() { return !Session.LocalMode && InputReady(); }

void SysopKey(std::uint8_t scan) {
  if (scan >= ScanCode::F1 && scan <= ScanCode::F10) {
    SelectStatusPage(static_cast<std::uint8_t>(scan - ScanCode::F1 + 1));
  } else if (scan == ScanCode::AltD) {
    Session.Snoop = Session.LocalMode || !Session.Snoop;
    DrawStatusLine();
  }
}

// From the reading the tick used to the clock's next five-second step, when
// the status line is due again. A second reading could fall past a step the
// tick never saw, and the wait would sleep through that step.
int MillisecondsToNextStep(const TimeOfDay& tickTime) {
  return StepMilliseconds - ((tickTime.Second % 5) * 1000 + tickTime.Hundredths * 10);
}

// One turn of the wait with nothing to read: the caller's pending output
// goes out, then the door sleeps until something may have changed.
void SleepUntilInput(const TimeOfDay& tickTime) {
  // A local session has nobody else to hear from once its keyboard is gone.
  if (Session.LocalMode && CurrentWaiter().KeysEnded()) EndProgram(ExitReason::CarrierLost);
  FlushFossilOutput();
  // A line that failed in that flush is gone already: the call ends now, not
  // after a sleep on a descriptor that may never wake.
  if (!Session.LocalMode && !CarrierPresent()) EndProgram(ExitReason::CarrierLost);
  CurrentWaiter().WaitForInput(LineWaitDescriptors(), MillisecondsToNextStep(tickTime));
}

// The session clock's work at the time read once; that reading is returned.
TimeOfDay Tick() {
  ActOnStopSignal();
  const TimeOfDay now = CurrentClock().Time();
  const auto slot = static_cast<std::int16_t>((now.Minute * 60 + now.Second) / 5);
  if (slot != Session.LastFiveSecondSlot) {
    Session.LastFiveSecondSlot = slot;
    if (Session.StatusLineOn) DrawStatusLine();
  }
  const auto minute = static_cast<std::int16_t>(now.Hour * 60 + now.Minute);
  if (minute != Session.LastMinuteOfDay) {
    Session.LastMinuteOfDay = minute;
    MinuteTick();
  }
  // A hang-up signal means the line or the sysop's terminal is gone, local sessions included.
  if (HangupReceived()) EndProgram(ExitReason::CarrierLost);
  if (!Session.LocalMode && !CarrierPresent()) EndProgram(ExitReason::CarrierLost);
  return now;
}

void WaitForAnyKey() {
  for (;;) {
    Session.WaitingForKey = true;
    const TimeOfDay tickTime = Tick();
    Session.WaitingForKey = false;
    if (LocalKeyWaits() || CallerKeyWaits()) return;
    SleepUntilInput(tickTime);
  }
}

void SendBells(int count) {
  for (int bell = 0; bell < count; ++bell) FossilSend(Bell);
}

}  // namespace

std::uint8_t GetKey() {
  for (;;) {
    TimerTick();
    Session.IdleLeft = Session.IdleLimit;
    WaitForAnyKey();
    if (LocalKeyWaits()) {
      const std::uint8_t code = CurrentWaiter().ReadKey();
      if (code != 0) return code;
      SysopKey(CurrentWaiter().ReadKey());
      continue;
    }
    TimerTick();
    return FossilReceive(Session.ComPort);
  }
}

void TimerTick() { Tick(); }

void MinuteTick() {
  // Held at the lowest count rather than wrapped round to the highest.
  if (Session.MinutesLeft > std::numeric_limits<std::int16_t>::min()) --Session.MinutesLeft;
  if (Session.StatusLineOn) DrawStatusLine();
  if (Session.MinutesLeft < 1) EndProgram(ExitReason::TimeLimitExceeded);
  if (!Session.WaitingForKey) return;
  --Session.IdleLeft;
  if (Session.IdleLeft == 1) SendBells(1);
  if (Session.IdleLeft == 0) {
    SendBells(3);
    // The bells reach the caller before the pause, not at the end.
    FlushFossilOutput();
    CurrentWaiter().Pause(IdleEndPauseMilliseconds);
    EndProgram(ExitReason::UserInactivity);
  }
}
