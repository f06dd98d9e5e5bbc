#include "platform/lock_wait.h"

#include <time.h>

#include <algorithm>

#include "platform/runtime.h"

LockWait::LockWait(std::chrono::milliseconds bound)
    : bound_(bound), deadline_(std::chrono::steady_clock::now() + bound) {}

bool LockWait::PauseBeforeRetry() {
  stopped_ = StopSignalPending();
  if (stopped_) return false;
  const auto now = std::chrono::steady_clock::now();
  if (now >= deadline_) return false;
  const auto pause = std::min<std::chrono::steady_clock::duration>(pause_, deadline_ - now);
  const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(pause).count();
  // A signal cuts the sleep short (nanosleep is never restarted), and the
  // pause is short besides: a stop is seen within LongestPause at most.
  const timespec sleep{static_cast<time_t>(nanoseconds / 1'000'000'000),
                       static_cast<long>(nanoseconds % 1'000'000'000)};
  nanosleep(&sleep, nullptr);
  pause_ = std::min(pause_ * 2, LongestPause);
  stopped_ = StopSignalPending();
  return !stopped_;
}
