/*
 * Checks that the current waiter's WaitForInput returns for input on the line, for a hangup and
 * for a resize. The cases run in a child process that answers through its exit code, so the signal
 * set-up there does not reach the test process. InstallRunTimeSignals has to come before raise,
 * since SIGHUP would by default end the child.
 */
#include "localscreen/wait.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "localscreen/local_terminal.h"
#include "platform/caller_line.h"
#include "platform/console.h"
#include "platform/runtime.h"

namespace {

// In a child of its own, kept off the test's terminal: no local screen is
// shown and no keys are read, so the line and the signals alone can wake it.
void KeepOffTheTerminal() {
  MoveConsoleToStandardError();
  SetCallerLine(-1, -1);
}

[[noreturn]] void WaitOnALineWithInput() {
  KeepOffTheTerminal();
  int ends[2];
  // The byte is in the pipe before the wait starts, so no second thread is needed; 50 tells a
  // failed set-up from the 0 of a wait that returned.
  if (pipe(ends) != 0 || write(ends[1], "x", 1) != 1) _exit(50);
  FossilWaitSet line;
  line.Descriptors[line.Count++] = pollfd{ends[0], POLLIN, 0};
  CurrentWaiter().WaitForInput(line, INT_MAX);
  _exit(0);
}

TEST(SystemWaiterDeathTest, InputOnTheLineWakesTheWait) {
  EXPECT_EXIT(WaitOnALineWithInput(), ::testing::ExitedWithCode(0), "");
}

TEST(SystemWaiterDeathTest, ASignalWakesTheWaitAndItsWakeIsTaken) {
  // The signal comes before the wait, which must still notice it. EAGAIN afterwards shows that the
  // wake descriptor is empty.
  EXPECT_EXIT(
      {
        KeepOffTheTerminal();
        InstallRunTimeSignals();
        raise(SIGHUP);
        CurrentWaiter().WaitForInput(FossilWaitSet{}, INT_MAX);
        char left = 0;
        const bool drained = read(SignalWakeDescriptor(), &left, 1) < 0 && errno == EAGAIN;
        _exit(drained && HangupReceived() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(SystemWaiterDeathTest, AResizeWakesTheWaitAndIsToldOnce) {
  EXPECT_EXIT(
      {
        KeepOffTheTerminal();
        InstallRunTimeSignals();
        raise(SIGWINCH);
        CurrentWaiter().WaitForInput(FossilWaitSet{}, INT_MAX);
        const bool told = TakeTerminalResize();
        _exit(told && !TakeTerminalResize() && !HangupReceived() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
