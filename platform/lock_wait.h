#pragma once

// The one way the door waits for a lock another program holds: tried again
// after a pause that grows, up to one deadline, and given up at once when a
// stop signal comes, so that SIGTERM never waits behind a BBS's lock.
//
//   LockWait wait(LockWait::UserBaseBound);
//   while (TryLock() is refused as held) {
//     if (!wait.PauseBeforeRetry()) { wait.Stopped() ? stopped : timed out }
//   }

#include <chrono>

class LockWait {
 public:
  // The package's lock around one block: the BBS's own next access waits
  // for the door's shared lock, so the door never waits long for the BBS's.
  static constexpr std::chrono::milliseconds UserBaseBound{2000};
  static constexpr std::chrono::milliseconds LongestPause{50};

  explicit LockWait(std::chrono::milliseconds bound);

  // After a try that found the lock held: pauses, then true to try again;
  // false once the deadline has passed or a stop signal has come.
  bool PauseBeforeRetry();
  // Why the last PauseBeforeRetry gave up: a stop signal, not the deadline.
  bool Stopped() const { return stopped_; }
  std::chrono::milliseconds Bound() const { return bound_; }

 private:
  std::chrono::milliseconds bound_;
  std::chrono::steady_clock::time_point deadline_;
  std::chrono::milliseconds pause_{1};
  bool stopped_ = false;
};
