/*
 * Reads a file in blocks through one descriptor and remembers how the file looked when opened.
 * ReadAt takes the lock asked for, gathers the bytes, unlocks, and tells how it went in a
 * BlockRead, where the lock helpers also put their refusals. EndWalk compares the file with the
 * state Open kept and, if it differs, opens the name again until the walks are used up. Open has
 * to succeed before the other calls mean anything, and it may be called again on the same object.
 */
#include "userbase/read_only_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/files.h"
#include "platform/lock_wait.h"
#include "platform/retry.h"

namespace {

struct flock RangeLock(short type, off_t start, std::size_t length) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  // To fcntl a length of 0 means up to the end of the file, however far it grows, not an empty
  // range.
  lock.l_len = static_cast<off_t>(length);
  return lock;  // l_pid 0, as open file description locks need
}

bool Same(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// The lock is held by another: waited for; false, with the end, when the
// wait gives up.
bool Waited(LockWait& wait, BlockRead& got) {
  if (wait.PauseBeforeRetry()) return true;
  got.Ended = wait.Stopped() ? BlockRead::End::Stopped : BlockRead::End::LockedPastWait;
  return false;
}

}  // namespace

ReadOnlyFile::~ReadOnlyFile() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

bool ReadOnlyFile::Open(std::string_view dosPath) {
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
  // The watch was started on the descriptor just closed; the next block read under a whole-file
  // lock starts it afresh.
  watch_.Stop();
  watching_ = false;
  walks_ = 1;
  path_ = std::string(dosPath);
  if (dosPath.empty()) {
    errno = ENOENT;
    return false;
  }
  descriptor_ = OpenDosFileToRead(dosPath);
  if (descriptor_ < 0) return false;
  // What the file was at the start, to tell whether it changed under the walk.
  opened_ = {};
  fstat(descriptor_, &opened_);
  return true;
}

BlockRead ReadOnlyFile::ReadAt(off_t offset, unsigned char* buffer, std::size_t length, BlockLock lock) {
  BlockRead got;
  if (lock == BlockLock::Range && !LockRange(offset, length, got)) return got;
  if (lock == BlockLock::WholeFile && !LockWhole(got)) return got;
  // pread may give less than asked: with 600 of 1024 bytes read, the next call asks for 424 at
  // offset + 600.
  while (got.Bytes < length) {
    const ssize_t count = Retried([&] {
      return pread(descriptor_, buffer + got.Bytes, length - got.Bytes, offset + static_cast<off_t>(got.Bytes));
    });
    if (count < 0) {
      got.Ended = BlockRead::End::CallFailed;
      got.Error = errno;
    }
    // A count of 0 is the file's end: Ended stays Read, and Bytes below length is the only sign of
    // it.
    if (count <= 0) break;
    got.Bytes += static_cast<std::size_t>(count);
  }
  Unlock(offset, length, lock, got);
  // Only after the unlock, or the process waited for could not get its own lock.
  if (lock == BlockLock::WholeFile && OpenedByAnother()) watch_.AwaitClose(LetAccessInWithin);
  return got;
}

bool ReadOnlyFile::OpenedByAnother() {
  if (!watching_) {
    watch_.Start(descriptor_);
    watching_ = true;
  }
  const auto now = std::chrono::steady_clock::now();
  // Between looks the answer is no without asking the watch, which keeps the cost per block small.
  if (now < nextLook_) return false;
  nextLook_ = now + LookForOpensEvery;
  return watch_.OpenedByAnother();
}

// Refused while the BBS writes a record of the range.
bool ReadOnlyFile::LockRange(off_t offset, std::size_t length, BlockRead& got) {
  struct flock lock = RangeLock(F_RDLCK, offset, length);
  // One wait serves the whole loop, so its bound covers all refusals together.
  LockWait wait(LockWait::UserBaseBound);
  // Not Retried: EAGAIN here is the BBS's lock, waited for below.
  while (fcntl(descriptor_, F_OFD_SETLK, &lock) != 0) {
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EACCES) {
      got.Ended = BlockRead::End::LockFailed;
      got.Error = errno;
      return false;
    }
    if (Waited(wait, got)) continue;
    // F_OFD_GETLK overwrites the struct with the lock in the way, or sets F_UNLCK if it has gone
    // by now; HeldAt then stays empty.
    struct flock holder = RangeLock(F_RDLCK, offset, length);
    if (fcntl(descriptor_, F_OFD_GETLK, &holder) == 0 && holder.l_type != F_UNLCK) {
      // The other's lock may begin before this block: one from 0 against a block at 512 is told as
      // 512.
      got.HeldAt = std::max(holder.l_start, offset);
    }
    return false;
  }
  return true;
}

// Tried without blocking, so that a BBS that holds the lock for good ends
// the walk with a clear line instead of a hang.
bool ReadOnlyFile::LockWhole(BlockRead& got) {
  LockWait wait(LockWait::UserBaseBound);
  while (flock(descriptor_, LOCK_SH | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    // Refused as a range lock is: a lock another holds, whichever errno says so.
    if (errno != EWOULDBLOCK && errno != EACCES) {
      got.Ended = BlockRead::End::LockFailed;
      got.Error = errno;
      return false;
    }
    if (!Waited(wait, got)) return false;
  }
  return true;
}

void ReadOnlyFile::Unlock(off_t offset, std::size_t length, BlockLock lock, BlockRead& got) {
  bool unlocked = true;
  if (lock == BlockLock::WholeFile) {
    unlocked = Retried([&] { return flock(descriptor_, LOCK_UN); }) == 0;
  } else if (lock == BlockLock::Range) {
    struct flock unlock = RangeLock(F_UNLCK, offset, length);
    unlocked = Retried([&] { return fcntl(descriptor_, F_OFD_SETLK, &unlock); }) == 0;
  }
  // A failure of the read itself is kept; a failed unlock is told only when the read went well.
  if (!unlocked && got.Ended == BlockRead::End::Read) {
    got.Ended = BlockRead::End::CallFailed;
    got.Error = errno;
  }
}

std::optional<std::uint64_t> ReadOnlyFile::Size() const {
  struct stat status {};
  if (fstat(descriptor_, &status) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(status.st_size);
}

bool ReadOnlyFile::ChangedSinceOpen() const {
  struct stat now {};
  // A file that is not open, or cannot be asked about, counts as unchanged, so EndWalk lets the
  // walk stand.
  if (descriptor_ < 0 || fstat(descriptor_, &now) != 0) return false;
  return now.st_size != opened_.st_size || !Same(now.st_mtim, opened_.st_mtim) || !Same(now.st_ctim, opened_.st_ctim);
}

ReadOnlyFile::WalkEnd ReadOnlyFile::EndWalk() {
  if (!ChangedSinceOpen()) return WalkEnd::Stands;
  // With three walks allowed, a change seen after the first or second opens the file again; after
  // the third it ends here.
  if (walks_ == MostWalks) return WalkEnd::ChangedUnderEach;
  const int walks = walks_;
  // Both are saved because Open resets the count and assigns path_, which would leave a view into
  // path_ dangling.
  const std::string path = path_;
  if (!Open(path)) descriptor_ = -1;
  walks_ = walks + 1;
  return descriptor_ < 0 ? WalkEnd::Stands : WalkEnd::Again;
}

std::string ReadOnlyFile::ChangedUnderEachWalk(const std::string& called) {
  return called + ": changed under each of " + std::to_string(MostWalks) + " walks";
}

int ReadOnlyFile::Close() {
  watch_.Stop();
  watching_ = false;
  const int descriptor = descriptor_;
  // Cleared before the close, so the destructor never closes the same number twice, even when this
  // close fails.
  descriptor_ = -1;
  return descriptor >= 0 && ::close(descriptor) != 0 ? errno : 0;
}
