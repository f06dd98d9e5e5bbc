#include "userbase/sqlite_read_only.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/dos_errors.h"
#include "platform/files.h"
#include "platform/retry.h"
#include "platform/runtime.h"
#include "userbase/user_base_problem.h"
#include "userbase/user_base_signature.h"

namespace {

constexpr std::string_view VfsName = "valdrek-read-only";
constexpr std::string_view HeaderMagic{"SQLite format 3\0", 16};
constexpr std::size_t HeaderSize = 100;
constexpr unsigned char WalVersion = 2;  // header bytes 18 and 19 in WAL mode
constexpr int LongestText = 1 << 20;     // a user's name or property is a few bytes

sqlite3_vfs* systemVfs = nullptr;

// Every file of the database the reader's, read-only: the main file, its
// write-ahead log, its rollback journal. A missing one is not created.
int OpenForReading(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
  constexpr int DatabaseFiles =
      SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_WAL | SQLITE_OPEN_SUPER_JOURNAL;
  if ((flags & DatabaseFiles) != 0) {
    flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_DELETEONCLOSE)) | SQLITE_OPEN_READONLY;
  }
  return systemVfs->xOpen(systemVfs, name, file, flags, outFlags);
}

// SQLite deletes a log it finds beside an empty database; the reader deletes nothing.
int DeleteNothing(sqlite3_vfs*, const char*, int) { return SQLITE_IOERR_DELETE; }

// SQLite's own opens and reads of the files, made again after EINTR or
// EAGAIN as the door's are: SQLite itself tries again after EINTR only.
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

void RetryTheSystemCalls(sqlite3_vfs& vfs) {
  const std::pair<const char*, sqlite3_syscall_ptr> calls[] = {
      {"open", reinterpret_cast<sqlite3_syscall_ptr>(RetriedOpen)},
      {"read", reinterpret_cast<sqlite3_syscall_ptr>(RetriedRead)},
      {"pread", reinterpret_cast<sqlite3_syscall_ptr>(RetriedPread)},
      {"pread64", reinterpret_cast<sqlite3_syscall_ptr>(RetriedPread64)},
  };
  if (vfs.xGetSystemCall == nullptr || vfs.xSetSystemCall == nullptr) return;
  // A build of SQLite uses one way of reading: only the calls it has are set.
  for (const auto& [name, call] : calls) {
    if (vfs.xGetSystemCall(&vfs, name) != nullptr) vfs.xSetSystemCall(&vfs, name, call);
  }
}

// The system's VFS with those two calls of the reader's own, registered
// once, not as the default.
const char* ReadOnlyVfs() {
  static const bool registered = [] {
    static sqlite3_vfs vfs{};
    systemVfs = sqlite3_vfs_find(nullptr);
    if (systemVfs == nullptr) return false;
    RetryTheSystemCalls(*systemVfs);
    vfs = *systemVfs;
    vfs.pNext = nullptr;
    vfs.zName = VfsName.data();
    vfs.xOpen = OpenForReading;
    vfs.xDelete = DeleteNothing;
    return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
  }();
  return registered ? VfsName.data() : nullptr;
}

bool Exists(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0;
}

// A file URI for SQLite: every byte but the plainest written as %XX, so
// that no name can carry a parameter of its own.
std::string FileUri(const std::string& path, bool immutable) {
  constexpr char Hex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (const char character : path) {
    const auto byte = static_cast<unsigned char>(character);
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
        std::strchr("/-._~", byte) != nullptr) {
      uri += character;
    } else {
      uri += '%';
      uri += Hex[byte >> 4];
      uri += Hex[byte & 0x0F];
    }
  }
  uri += "?mode=ro&readonly_shm=1";
  if (immutable) uri += "&immutable=1";
  return uri;
}

// The same file, as it was: not replaced, neither grown nor written.
bool Unchanged(const struct stat& before, const struct stat& now) {
  return now.st_dev == before.st_dev && now.st_ino == before.st_ino && now.st_size == before.st_size &&
         now.st_mtim.tv_sec == before.st_mtim.tv_sec && now.st_mtim.tv_nsec == before.st_mtim.tv_nsec;
}

}  // namespace

ReadOnlyDatabase::~ReadOnlyDatabase() { sqlite3_close_v2(connection_); }

bool ReadOnlyDatabase::Open(std::string_view dosPath) {
  Close();
  const std::string resolved = ResolveDosPath(dosPath);
  calledWithPath_ = called_ + ' ' + resolved;
  // Checked and read with open(2) first, so that a missing or unreadable
  // file is told as for any user file, and before SQLite looks at it.
  const int descriptor = Retried([&] { return open(resolved.c_str(), O_RDONLY | O_CLOEXEC); });
  if (descriptor < 0) return false;
  struct stat status {};
  if (fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) {
    const int error = S_ISDIR(status.st_mode) ? EISDIR : errno;
    ::close(descriptor);
    errno = error;
    return false;
  }
  std::array<unsigned char, HeaderSize> header{};
  const ssize_t count = Retried([&] { return pread(descriptor, header.data(), header.size(), 0); });
  const int readError = errno;
  const bool database =
      static_cast<std::size_t>(count) >= HeaderSize &&
      std::string_view(reinterpret_cast<const char*>(header.data()), HeaderMagic.size()) == HeaderMagic;
  // Only the ENiGMA base is an SQLite database: another file is another kind's.
  const std::string hint = count >= 0 && !database ? LikelyKindHint(descriptor, UserBaseKind::Enigma, resolved) : "";
  ::close(descriptor);
  if (count < 0) RunError(DosCodeFromErrno(readError, FileAction::Read));
  char real[PATH_MAX];
  if (realpath(resolved.c_str(), real) == nullptr) return false;
  path_ = real;
  opened_ = status;

  if (!database) FailFile("not an SQLite database" + hint, DosError::ReadPastEnd);
  const bool log = Exists(path_ + "-wal");
  if (log && !Exists(path_ + "-shm")) {
    FailFile("its write-ahead log " + path_ + "-wal has no -shm file beside it, and reading the log would " +
                 "create one: start the BBS once, or open the database once as the BBS's user (sqlite3 " + path_ +
                 " .tables)",
             DosError::AccessDenied);
  }
  immutable_ = !log && header[18] == WalVersion && header[19] == WalVersion;

  const char* vfs = ReadOnlyVfs();
  if (vfs == nullptr) FailFile("SQLite has no file system to read it with", DosError::AccessDenied);
  const int opened =
      sqlite3_open_v2(FileUri(path_, immutable_).c_str(), &connection_,
                      SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_EXRESCODE | SQLITE_OPEN_NOMUTEX, vfs);
  if (opened != SQLITE_OK) Fail();
  sqlite3_busy_timeout(connection_, BusySeconds * 1000);
  // A text of a damaged file may claim any length: past this it is an
  // error, not memory taken.
  sqlite3_limit(connection_, SQLITE_LIMIT_LENGTH, LongestText);
  return true;
}

void ReadOnlyDatabase::Fail(std::string_view what) const {
  const int code = connection_ != nullptr ? sqlite3_extended_errcode(connection_) : SQLITE_NOMEM;
  std::string problem = connection_ != nullptr ? sqlite3_errmsg(connection_) : "out of memory";
  std::int16_t fault = DosError::ReadPastEnd;
  switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      problem = "held locked by the BBS for more than " + std::to_string(BusySeconds) + " seconds (" + problem + ")";
      fault = DosError::AccessDenied;
      break;
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH: fault = DosError::AccessDenied; break;
    case SQLITE_IOERR:
      if (code != SQLITE_IOERR_SHORT_READ) {
        fault = DosCodeFromErrno(sqlite3_system_errno(connection_), FileAction::Read);
      }
      break;
    // The door's reads need little memory: SQLite says this of files
    // whose damage claims more.
    case SQLITE_NOMEM: problem = "SQLite ran out of memory on it, as it does on some damaged files"; break;
    default: break;
  }
  if (!what.empty()) problem += ": " + std::string(what);
  FailFile(problem, fault);
}

void ReadOnlyDatabase::FailFile(std::string_view what, std::int16_t fault) const {
  FailUserBase(calledWithPath_ + ": " + std::string(what), fault);
}

void ReadOnlyDatabase::Close() {
  sqlite3* connection = connection_;
  connection_ = nullptr;
  if (connection != nullptr && sqlite3_close(connection) != SQLITE_OK) {
    // Only a statement left unfinished keeps it open: the reader's own fault.
    sqlite3_close_v2(connection);
    RunError(DosError::BadHandle);
  }
}

bool ReadOnlyDatabase::ChangedUnseen() const {
  if (!immutable_) return false;
  struct stat status {};
  return Exists(path_ + "-wal") || stat(path_.c_str(), &status) != 0 || !Unchanged(opened_, status);
}
