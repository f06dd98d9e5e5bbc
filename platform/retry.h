#pragma once

// A system call that a signal cut short (EINTR) or that found its file
// busy for a moment (EAGAIN) is made again: neither is ever the door's
// failure. EAGAIN is tried again a bounded number of times, a little apart,
// so that a file that stays busy ends as an error rather than a hang.
//
//   const ssize_t count = Retried([&] { return read(descriptor, buffer, size); });
//
// RetriedUntilStopped is for a call that may wait without end (the open of
// a FIFO, a lock another process holds): a stop signal that cuts it short
// ends the door (ActOnStopSignal) instead of waiting on.

#include <time.h>

#include <cerrno>

#include "platform/runtime.h"

namespace retry {

constexpr int BusyTries = 100;
constexpr long BusyPauseNanoseconds = 10'000'000;

inline void PauseWhileBusy() {
  const timespec pause{0, BusyPauseNanoseconds};
  nanosleep(&pause, nullptr);
}

template <typename Call>
auto Retry(Call call, bool actOnStop) {
  int busy = 0;
  for (;;) {
    const auto result = call();
    if (result != -1) return result;
    if (errno == EINTR) {
      if (actOnStop) ActOnStopSignal();
      continue;
    }
    if (errno != EAGAIN || ++busy >= BusyTries) return result;
    PauseWhileBusy();
  }
}

}  // namespace retry

template <typename Call>
auto Retried(Call call) {
  return retry::Retry(call, false);
}

template <typename Call>
auto RetriedUntilStopped(Call call) {
  return retry::Retry(call, true);
}
