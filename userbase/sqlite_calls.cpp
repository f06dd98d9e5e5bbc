/*
 * Replaces entries in the system call table of SQLite's default VFS with wrappers that retry, and
 * paces SQLite's waits for held locks through a busy handler. The two meet in RetriedFcntl: it
 * hands a refused lock straight back, SQLite then calls Busy, and Busy pauses or gives up.
 * UseRetryingSqliteCalls belongs before a connection is opened, Attach after.
 */
#include "userbase/sqlite_calls.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdarg>
#include <utility>

#include "platform/retry.h"
#include "userbase/sqlite_retrying_vfs.h"

namespace {

// SQLite calls this entry with the mode as a plain int, so the parameter is one and is cast here.
int RetriedOpen(const char* path, int flags, int mode) {
  return Retried([&] { return open(path, flags, static_cast<mode_t>(mode)); });
}
ssize_t RetriedRead(int descriptor, void* buffer, size_t count) {
  return Retried([&] { return read(descriptor, buffer, count); });
}
ssize_t RetriedPread(int descriptor, void* buffer, size_t count, off_t offset) {
  return Retried([&] { return pread(descriptor, buffer, count, offset); });
}
ssize_t RetriedPread64(int descriptor, void* buffer, size_t count, off64_t offset) {
  return Retried([&] { return pread64(descriptor, buffer, count, offset); });
}
ssize_t RetriedWrite(int descriptor, const void* buffer, size_t count) {
  return Retried([&] { return write(descriptor, buffer, count); });
}
ssize_t RetriedPwrite(int descriptor, const void* buffer, size_t count, off_t offset) {
  return Retried([&] { return pwrite(descriptor, buffer, count, offset); });
}
ssize_t RetriedPwrite64(int descriptor, const void* buffer, size_t count, off64_t offset) {
  return Retried([&] { return pwrite64(descriptor, buffer, count, offset); });
}

// A lock refused as held (EAGAIN, EACCES) is SQLite's to wait for; an
// interrupted call, and any other command's EAGAIN, is made again.
int RetriedFcntl(int descriptor, int command, ...) {
  va_list arguments;
  va_start(arguments, command);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  // The argument is read as a struct flock only for the two commands that pass one. An unlock is
  // left out: no other holder can refuse it.
  const bool setsLock =
      (command == F_SETLK || command == F_OFD_SETLK) && static_cast<const struct flock*>(argument)->l_type != F_UNLCK;
  for (;;) {
    const int result = setsLock ? ::fcntl(descriptor, command, argument)
                                : Retried([&] { return ::fcntl(descriptor, command, argument); });
    // Other failures go back with errno untouched, since SQLite tells a held lock from a real
    // error by it.
    if (result != -1 || errno != EINTR) return result;
  }
}

void RetryTheSystemCalls(sqlite3_vfs& vfs) {
  // SQLite casts each pointer back to the type it expects under that name, so a wrapper's
  // signature has to match its entry.
  const std::pair<const char*, sqlite3_syscall_ptr> calls[] = {
      {"open", reinterpret_cast<sqlite3_syscall_ptr>(RetriedOpen)},
      {"read", reinterpret_cast<sqlite3_syscall_ptr>(RetriedRead)},
      {"pread", reinterpret_cast<sqlite3_syscall_ptr>(RetriedPread)},
      {"pread64", reinterpret_cast<sqlite3_syscall_ptr>(RetriedPread64)},
      {"write", reinterpret_cast<sqlite3_syscall_ptr>(RetriedWrite)},
      {"pwrite", reinterpret_cast<sqlite3_syscall_ptr>(RetriedPwrite)},
      {"pwrite64", reinterpret_cast<sqlite3_syscall_ptr>(RetriedPwrite64)},
      {"fcntl", reinterpret_cast<sqlite3_syscall_ptr>(RetriedFcntl)},
  };
  if (vfs.xGetSystemCall == nullptr || vfs.xSetSystemCall == nullptr) return;
  // A build of SQLite uses one way of reading: only the calls it has are set.
  for (const auto& [name, call] : calls) {
    if (vfs.xGetSystemCall(&vfs, name) != nullptr) vfs.xSetSystemCall(&vfs, name, call);
  }
}

}  // namespace

void UseRetryingSqliteCalls() {
  static const bool done = [] {
    // Looked up before UseSyncRetryingVfs, which makes another VFS the default: afterwards this
    // would find that one instead.
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    if (vfs != nullptr) RetryTheSystemCalls(*vfs);
    UseSyncRetryingVfs();
    return true;
  }();
  (void)done;
}

// SQLite keeps the bare pointer, so this object must neither move nor die before the connection. A
// connection has one busy handler: setting another, or a busy timeout, would replace this one.
void SqliteLockWait::Attach(sqlite3* connection) { sqlite3_busy_handler(connection, Busy, this); }

int SqliteLockWait::Busy(void* self, int tries) {
  auto& wait = *static_cast<SqliteLockWait*>(self);
  // SQLite counts the tries from 0 for each lock it waits on, so 0 starts a new deadline and 1, 2
  // and on share it.
  if (tries == 0) wait.wait_ = LockWait(wait.bound_);
  const bool again = wait.wait_.PauseBeforeRetry();
  wait.stopped_ = wait.wait_.Stopped();
  // 1 makes SQLite try the lock again; 0 ends the wait, and the statement fails with SQLITE_BUSY.
  return again ? 1 : 0;
}
