/*
 * Registers a SQLite VFS that wraps the unix one and adds only a bounded retry of interrupted
 * syncs. UseSyncRetryingVfs finds the unix VFS, copies it into a static VFS and puts forwarding
 * methods in the copy. From then on Open lays each file out as a small header followed by the unix
 * file, and the method table passes each call from the header to that inner file. The VFS and file
 * methods all depend on the unixVfs pointer or the inner file it opened, so the pointer must be
 * set before the VFS is registered.
 */
#include "userbase/sqlite_retrying_vfs.h"

#include <sqlite3.h>

#include <cerrno>

#include "platform/retry.h"

namespace {

// The unix VFS's file, after the door's header.
struct RetryingFile {
  // Must stay the first member: SQLite sees only a sqlite3_file pointer, and RealOf casts that
  // same address back to the whole header.
  sqlite3_file Base;
  // Points into the same allocation, just past this header, so it is never freed by itself.
  sqlite3_file* Real;
};

sqlite3_file* RealOf(sqlite3_file* file) { return reinterpret_cast<RetryingFile*>(file)->Real; }

sqlite3_vfs* unixVfs = nullptr;

// The unix file keeps the errno of its failed fsync: a sync cut short is
// the only one made again, a bounded number of times.
int Sync(sqlite3_file* file, int flags) {
  sqlite3_file* real = RealOf(file);
  int result = SQLITE_OK;
  for (int attempt = 0; attempt < retry::BusyTries; ++attempt) {
    // Each attempt repeats the whole unix sync with the same flags, not just the system call.
    result = real->pMethods->xSync(real, flags);
    int error = 0;
    // The errno is asked for only after SQLITE_IOERR_FSYNC, so success and other failures leave at
    // once. If every attempt is interrupted, the loop runs out and the last error goes back to
    // SQLite.
    if (result != SQLITE_IOERR_FSYNC ||
        real->pMethods->xFileControl(real, SQLITE_FCNTL_LAST_ERRNO, &error) != SQLITE_OK || error != EINTR) {
      break;
    }
  }
  return result;
}

int Close(sqlite3_file* file) {
  sqlite3_file* real = RealOf(file);
  const int result = real->pMethods != nullptr ? real->pMethods->xClose(real) : SQLITE_OK;
  // Null methods mark the file as closed to SQLite, whatever the unix close returned.
  file->pMethods = nullptr;
  return result;
}

// Every other method is the unix file's own.
const sqlite3_io_methods RetryingMethods = {
    3,
    Close,
    [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return RealOf(f)->pMethods->xRead(RealOf(f), b, n, o); },
    [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
      return RealOf(f)->pMethods->xWrite(RealOf(f), b, n, o);
    },
    [](sqlite3_file* f, sqlite3_int64 size) { return RealOf(f)->pMethods->xTruncate(RealOf(f), size); },
    Sync,
    [](sqlite3_file* f, sqlite3_int64* size) { return RealOf(f)->pMethods->xFileSize(RealOf(f), size); },
    [](sqlite3_file* f, int lock) { return RealOf(f)->pMethods->xLock(RealOf(f), lock); },
    [](sqlite3_file* f, int lock) { return RealOf(f)->pMethods->xUnlock(RealOf(f), lock); },
    [](sqlite3_file* f, int* out) { return RealOf(f)->pMethods->xCheckReservedLock(RealOf(f), out); },
    [](sqlite3_file* f, int op, void* arg) { return RealOf(f)->pMethods->xFileControl(RealOf(f), op, arg); },
    [](sqlite3_file* f) { return RealOf(f)->pMethods->xSectorSize(RealOf(f)); },
    [](sqlite3_file* f) { return RealOf(f)->pMethods->xDeviceCharacteristics(RealOf(f)); },
    [](sqlite3_file* f, int region, int size, int extend, void volatile** out) {
      return RealOf(f)->pMethods->xShmMap(RealOf(f), region, size, extend, out);
    },
    [](sqlite3_file* f, int offset, int n, int flags) {
      return RealOf(f)->pMethods->xShmLock(RealOf(f), offset, n, flags);
    },
    [](sqlite3_file* f) { RealOf(f)->pMethods->xShmBarrier(RealOf(f)); },
    [](sqlite3_file* f, int remove) { return RealOf(f)->pMethods->xShmUnmap(RealOf(f), remove); },
    [](sqlite3_file* f, sqlite3_int64 o, int n, void** p) { return RealOf(f)->pMethods->xFetch(RealOf(f), o, n, p); },
    [](sqlite3_file* f, sqlite3_int64 o, void* p) { return RealOf(f)->pMethods->xUnfetch(RealOf(f), o, p); },
};

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
  auto* retrying = reinterpret_cast<RetryingFile*>(file);
  // SQLite allocates szOsFile bytes for the file. With 8-byte pointers the header takes 16, so the
  // unix file starts at byte 16.
  retrying->Real = reinterpret_cast<sqlite3_file*>(retrying + 1);
  const int result = unixVfs->xOpen(unixVfs, name, retrying->Real, flags, outFlags);
  // The unix VFS gives a file it could not open no methods: nor does this one.
  file->pMethods = retrying->Real->pMethods != nullptr ? &RetryingMethods : nullptr;
  return result;
}

// Static because SQLite keeps the pointer it is given at registration and does not copy the
// struct.
sqlite3_vfs retryingVfs{};

}  // namespace

void UseSyncRetryingVfs() {
  unixVfs = sqlite3_vfs_find("unix");
  // The system call methods forwarded below exist only from version 3 of the struct. On this
  // return nothing is registered and SQLite's default VFS stays as it was.
  if (unixVfs == nullptr || unixVfs->iVersion < 3) return;
  // Brings over the fields not set below, such as the version and the longest path name.
  retryingVfs = *unixVfs;
  retryingVfs.zName = "valdrek";
  // Room for both parts of the file; without the header's share the unix file would run past
  // SQLite's allocation.
  retryingVfs.szOsFile = static_cast<int>(sizeof(RetryingFile)) + unixVfs->szOsFile;
  retryingVfs.xOpen = Open;
  // The methods of the VFS itself take the VFS they belong to.
  retryingVfs.xDelete = [](sqlite3_vfs*, const char* name, int sync) { return unixVfs->xDelete(unixVfs, name, sync); };
  retryingVfs.xAccess = [](sqlite3_vfs*, const char* name, int flags, int* out) {
    return unixVfs->xAccess(unixVfs, name, flags, out);
  };
  retryingVfs.xFullPathname = [](sqlite3_vfs*, const char* name, int size, char* out) {
    return unixVfs->xFullPathname(unixVfs, name, size, out);
  };
  retryingVfs.xDlOpen = [](sqlite3_vfs*, const char* name) { return unixVfs->xDlOpen(unixVfs, name); };
  retryingVfs.xDlError = [](sqlite3_vfs*, int size, char* out) { unixVfs->xDlError(unixVfs, size, out); };
  retryingVfs.xDlSym = [](sqlite3_vfs*, void* handle, const char* name) {
    return unixVfs->xDlSym(unixVfs, handle, name);
  };
  retryingVfs.xDlClose = [](sqlite3_vfs*, void* handle) { unixVfs->xDlClose(unixVfs, handle); };
  retryingVfs.xRandomness = [](sqlite3_vfs*, int size, char* out) { return unixVfs->xRandomness(unixVfs, size, out); };
  retryingVfs.xSleep = [](sqlite3_vfs*, int microseconds) { return unixVfs->xSleep(unixVfs, microseconds); };
  retryingVfs.xCurrentTime = [](sqlite3_vfs*, double* out) { return unixVfs->xCurrentTime(unixVfs, out); };
  retryingVfs.xGetLastError = [](sqlite3_vfs*, int size, char* out) {
    return unixVfs->xGetLastError(unixVfs, size, out);
  };
  retryingVfs.xCurrentTimeInt64 = [](sqlite3_vfs*, sqlite3_int64* out) {
    return unixVfs->xCurrentTimeInt64(unixVfs, out);
  };
  retryingVfs.xSetSystemCall = [](sqlite3_vfs*, const char* name, sqlite3_syscall_ptr call) {
    return unixVfs->xSetSystemCall(unixVfs, name, call);
  };
  retryingVfs.xGetSystemCall = [](sqlite3_vfs*, const char* name) { return unixVfs->xGetSystemCall(unixVfs, name); };
  retryingVfs.xNextSystemCall = [](sqlite3_vfs*, const char* name) { return unixVfs->xNextSystemCall(unixVfs, name); };
  // The 1 makes it the default, so connections that name no VFS use it; it comes last, when every
  // method is in place.
  sqlite3_vfs_register(&retryingVfs, 1);
}
