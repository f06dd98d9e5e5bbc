#pragma once

// What every SQLite connection of the door shares, the user base's and the
// history's alike: system calls that retry, and the one lock wait.

#include <chrono>

#include "platform/lock_wait.h"

struct sqlite3;

// SQLite's unix VFS made to retry its opens, reads, writes and fcntl calls after
// EINTR or EAGAIN as the door's own calls are (SQLite itself retries its
// reads after EINTR only; a lock refused as held stays SQLite's to wait for). It
// is the process's VFS that changes, so this is done once, before the first
// connection of any kind; every opener of a connection calls it. Its syncs
// retry through a VFS of the door's own, made the default then
// (userbase/sqlite_retrying_vfs.h).
void UseRetryingSqliteCalls();

// A lock SQLite finds held is waited for as every lock of the door is
// (platform/lock_wait.h): a growing pause, one deadline from the first
// refusal of each statement, and a stop signal giving up at once.
// Kept beside its connection, as long as the connection.
class SqliteLockWait {
 public:
  explicit SqliteLockWait(std::chrono::milliseconds bound) : bound_(bound) {}
  void Attach(sqlite3* connection);
  // Whether the last wait gave way to a stop signal.
  bool Stopped() const { return stopped_; }
  std::chrono::milliseconds Bound() const { return bound_; }

 private:
  static int Busy(void* self, int tries);

  std::chrono::milliseconds bound_;
  LockWait wait_{bound_};
  bool stopped_ = false;
};
