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
#include "userbase/read_only_file.h"
#include "userbase/sqlite_calls.h"
#include "userbase/user_base_signature.h"

namespace {

constexpr std::string_view VfsName = "valdrek-read-only";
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

// The system's VFS, its calls retrying (userbase/sqlite_calls.h), with
// those two calls of the reader's own, registered once, not as the default.
const char* ReadOnlyVfs() {
  static const bool registered = [] {
    static sqlite3_vfs vfs{};
    UseRetryingSqliteCalls();
    systemVfs = sqlite3_vfs_find(nullptr);
    if (systemVfs == nullptr) return false;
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

ReadOnlyDatabase::~ReadOnlyDatabase() { CloseQuietly(); }

std::optional<UserBaseProblem> ReadOnlyDatabase::Open(std::string_view dosPath) {
  CloseQuietly();
  const std::string resolved = ResolveDosPath(dosPath);
  calledWithPath_ = called_ + ' ' + resolved;
  givenPath_ = std::string(dosPath);
  // Opened and read as every user file is first, so that a missing or
  // unreadable file is told as for any user file, and before SQLite looks at it.
  ReadOnlyFile file;
  if (!file.Open(dosPath)) return NotOpened(kind_, givenPath_, errno);
  std::array<unsigned char, HeaderSize> header{};
  const ssize_t count = Retried([&] { return pread(file.Descriptor(), header.data(), header.size(), 0); });
  const int readError = errno;
  const bool database =
      static_cast<std::size_t>(count) >= HeaderSize &&
      std::string_view(reinterpret_cast<const char*>(header.data()), SqliteFileHeader.size()) == SqliteFileHeader;
  // Only the ENiGMA base is an SQLite database: another file is another kind's.
  const std::string hint =
      count >= 0 && !database ? LikelyKindHint(file.Descriptor(), UserBaseKind::Enigma, resolved) : "";
  opened_ = file.Opened();
  file.Close();
  if (count < 0) return CallFailed(kind_, givenPath_, readError);
  char real[PATH_MAX];
  if (realpath(resolved.c_str(), real) == nullptr) return NotOpened(kind_, givenPath_, errno);
  path_ = real;

  if (!database) return FileProblem("not an SQLite database" + hint, DosError::ReadPastEnd);
  const bool log = Exists(path_ + "-wal");
  if (log && !Exists(path_ + "-shm")) {
    return FileProblem("its write-ahead log " + path_ + "-wal has no -shm file beside it, and reading the log would " +
                           "create one: start the BBS once, or open the database once as the BBS's user (sqlite3 " +
                           path_ + " .tables)",
                       DosError::AccessDenied);
  }
  immutable_ = !log && header[18] == WalVersion && header[19] == WalVersion;

  const char* vfs = ReadOnlyVfs();
  if (vfs == nullptr) return FileProblem("SQLite has no file system to read it with", DosError::AccessDenied);
  const int opened =
      sqlite3_open_v2(FileUri(path_, immutable_).c_str(), &connection_,
                      SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_EXRESCODE | SQLITE_OPEN_NOMUTEX, vfs);
  if (opened != SQLITE_OK) return Failure();
  lockWait_.Attach(connection_);
  // A text of a damaged file may claim any length: past this it is an
  // error, not memory taken.
  sqlite3_limit(connection_, SQLITE_LIMIT_LENGTH, LongestText);
  return std::nullopt;
}

UserBaseProblem ReadOnlyDatabase::Failure(std::string_view what) const {
  const int code = connection_ != nullptr ? sqlite3_extended_errcode(connection_) : SQLITE_NOMEM;
  if (lockWait_.Stopped() && ((code & 0xFF) == SQLITE_BUSY || (code & 0xFF) == SQLITE_LOCKED)) {
    return StoppedWaiting(kind_, givenPath_);
  }
  // Interrupted by its progress handler, which gives way to a stop signal.
  if ((code & 0xFF) == SQLITE_INTERRUPT && StopSignalPending()) return StoppedWaiting(kind_, givenPath_);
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
  UserBaseProblem told = FileProblem(problem, fault);
  told.SqliteCode = code;
  if ((code & 0xFF) == SQLITE_IOERR && connection_ != nullptr) told.Error = sqlite3_system_errno(connection_);
  return told;
}

UserBaseProblem ReadOnlyDatabase::FileProblem(std::string_view what, std::int16_t fault) const {
  return Refused(kind_, givenPath_, calledWithPath_ + ": " + std::string(what), fault);
}

std::optional<UserBaseProblem> ReadOnlyDatabase::Close() {
  sqlite3* connection = connection_;
  connection_ = nullptr;
  if (connection != nullptr && sqlite3_close(connection) != SQLITE_OK) {
    // Only a statement left unfinished keeps it open: the reader's own fault.
    sqlite3_close_v2(connection);
    UserBaseProblem problem = CallFailed(kind_, givenPath_, EBADF, FileAction::Close);
    problem.Fault = DosError::BadHandle;
    return problem;
  }
  return std::nullopt;
}

void ReadOnlyDatabase::CloseQuietly() {
  sqlite3_close_v2(connection_);
  connection_ = nullptr;
}

bool ReadOnlyDatabase::ChangedUnseen() const {
  if (!immutable_) return false;
  struct stat status {};
  return Exists(path_ + "-wal") || stat(path_.c_str(), &status) != 0 || !Unchanged(opened_, status);
}
