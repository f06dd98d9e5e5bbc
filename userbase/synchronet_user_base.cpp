/*
 * Walks a Synchronet user file through a plain descriptor, in blocks read under shared range
 * locks, and turns the records into user entries. Open tells the layout from the first bytes;
 * after that AtEnd loads a block when the last one is used up and Next takes one record from it,
 * so AtEnd comes before Next. Apart from a file that cannot be opened, failures leave through
 * FailUserBase or RunError, and the code after those calls relies on their not returning. Look-ups
 * by number use the same locked read but leave the walk's position alone.
 */
#include "userbase/synchronet_user_base.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/ascii_case.h"
#include "platform/dos_errors.h"
#include "platform/files.h"
#include "platform/retry.h"
#include "platform/runtime.h"
#include "userbase/user_base_problem.h"
#include "userbase/user_base_signature.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

// The range may reach past the end of the file, which record locks allow. A length of 0 would mean
// everything from start onwards, however far the file grows, so callers pass a real length.
flock RangeLock(short type, off_t start, std::size_t length) {
  flock lock{};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = static_cast<off_t>(length);
  return lock;  // l_pid 0, as open file description locks need
}

// The last component of a path, "\" separating directories as "/" does.
std::string_view FileNameOf(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Covers a walk left without Close. An error of close is dropped here, as a destructor has no way
// to return it.
SynchronetUserBase::~SynchronetUserBase() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

std::string SynchronetUserBase::Called() const { return UserBaseCalled(UserBaseKind::Synchronet, path_); }

bool SynchronetUserBase::Open(std::string_view path, bool offerSysop) {
  if (descriptor_ >= 0) Close();
  shape_ = {};
  position_ = filled_ = 0;
  ended_ = false;
  usersRead_ = 0;
  entry_ = {};
  if (path.empty()) {
    // Callers read errno after a false return, and no system call has set it on this path.
    errno = ENOENT;
    return false;
  }
  path_ = std::string(path);
  descriptor_ = OpenDosFileToRead(path);
  if (descriptor_ < 0) return false;
  // Comes before the first read, so a stale file is refused whatever its records look like.
  RefuseStaleUserDat();
  posix_fadvise(descriptor_, 0, 0, POSIX_FADV_SEQUENTIAL);

  buffer_.resize(MaxUserTabRecordSize);
  const std::size_t head = ReadLocked(0, buffer_.size(), buffer_.data());
  std::string problem;
  const std::optional<SynchronetShape> shape = SynchronetShapeOf({buffer_.data(), head}, problem);
  // Does not return, which is what makes the dereference of shape below valid.
  if (!shape) FailUserBase(Called() + ": " + problem + LikelyKindHint(descriptor_, UserBaseKind::Synchronet, path_));
  shape_ = *shape;
  // A block and the first byte after it, which tells whether the file goes on.
  buffer_.resize(std::max(buffer_.size(), RecordsPerBlock * shape_.RecordSize + 1));
  offerSysop_ = offerSysop;
  nextRecord_ = offerSysop ? 0 : 1;
  // One less than the first user to come, since Next counts up before it hands out a user: 0 leads
  // to user 1, and 1 leads to user 2 from record 1.
  entry_.UserNumber = static_cast<std::int32_t>(nextRecord_);
  return true;
}

// An upgrade to 3.20 leaves user.dat in place: from then on it is stale.
void SynchronetUserBase::RefuseStaleUserDat() const {
  const std::string_view name = FileNameOf(path_);
  if (!SameIgnoringAsciiCase(name, "user.dat")) return;
  const std::string beside = path_.substr(0, path_.size() - name.size()) + "user.tab";
  if (!DirectoryEntryMatches(beside)) return;
  FailUserBase(Called() + " is stale: the board runs on " + ResolveDosPath(beside) +
               " beside it since its upgrade to 3.20; name that file instead");
}

void SynchronetUserBase::ReadBlock() {
  const std::size_t recordSize = shape_.RecordSize;
  const auto start = static_cast<off_t>(nextRecord_ * recordSize);
  const std::size_t wanted = RecordsPerBlock * recordSize + 1;
  const std::size_t got = ReadLocked(start, wanted, buffer_.data());
  position_ = 0;
  // The extra byte decides this. With 1000-byte records and exactly 256 of them left, 256000 of
  // the 256001 bytes arrive and the walk ends without another read. With 257 left, all 256001
  // arrive, the last byte is dropped, and the next block reads it again as the start of its first
  // record.
  ended_ = got < wanted;
  filled_ = ended_ ? got : wanted - 1;
  nextRecord_ += filled_ / recordSize;
  if (got > 0) return;
  // The last read saw the file go on past this block's start. Now it ends
  // before: it was cut behind users already handed out, whose lists would be
  // those of neither the file before nor the file after.
  struct stat status {};
  // A size equal to start is an ordinary end, as in a file that holds the sysop's record alone
  // when the walk begins at record 1. With a start of 256000, a size of 255999 is refused.
  if (fstat(descriptor_, &status) == 0 && status.st_size < start) {
    FailUserBase(Called() + " was cut to " + std::to_string(status.st_size) + " bytes while it was read, below the " +
                 std::to_string(start / static_cast<off_t>(recordSize)) + " records already read");
  }
}

std::size_t SynchronetUserBase::ReadLocked(off_t start, std::size_t length, unsigned char* into) {
  // The lock has to be held before the first byte is read and until the last one is in; otherwise
  // a write by the BBS could fall between two preads of the same record.
  LockForReading(start, length);
  std::size_t got = 0;
  while (got < length) {
    const ssize_t count =
        Retried([&] { return pread(descriptor_, into + got, length - got, start + static_cast<off_t>(got)); });
    if (count < 0) RunError(DosCodeFromErrno(errno, FileAction::Read));
    // pread may return fewer bytes than asked for, so only a count of 0 is taken as the end of the
    // file. The caller sees that end as a result shorter than length.
    if (count == 0) break;
    got += static_cast<std::size_t>(count);
  }
  // Unlocks exactly the range that was locked. Locks of this kind belong to the open file, so one
  // left behind would last until the descriptor is closed.
  flock unlock = RangeLock(F_UNLCK, start, length);
  if (Retried([&] { return fcntl(descriptor_, F_OFD_SETLK, &unlock); }) != 0)
    RunError(DosCodeFromErrno(errno, FileAction::Read));
  return got;
}

// Refused while the BBS writes a record of the range: waited for with a
// growing pause, for a bounded time in all.
void SynchronetUserBase::LockForReading(off_t start, std::size_t length) {
  flock lock = RangeLock(F_RDLCK, start, length);
  const SteadyClock::time_point deadline = SteadyClock::now() + LockWait;
  std::chrono::milliseconds pause{1};
  // F_OFD_SETLK returns at once instead of waiting, so the waiting is done here. The pauses run 1,
  // 2, 4 and so on up to 64 milliseconds, then stay at 64.
  while (fcntl(descriptor_, F_OFD_SETLK, &lock) != 0) {
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EACCES) {
      FailUserBase(Called() + " cannot be locked for reading: " + std::strerror(errno), DosError::AccessDenied);
    }
    const SteadyClock::time_point now = SteadyClock::now();
    if (now >= deadline) FailLocked(start, length);
    // The last pause is cut to the time left, so the lock is tried once more at the deadline
    // before the walk gives up.
    std::this_thread::sleep_for(std::min<SteadyClock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, std::chrono::milliseconds{64});
  }
}

void SynchronetUserBase::FailLocked(off_t start, std::size_t length) {
  // Until the first record told the layout, no record can be named.
  std::string which = "its first records";
  if (shape_.RecordSize > 0) {
    // Asks which lock would stand in the way of the same read lock. The holder may have let go by
    // now, which comes back as F_UNLCK; the start of the range is then used.
    flock holder = RangeLock(F_RDLCK, start, length);
    const bool seen = fcntl(descriptor_, F_OFD_GETLK, &holder) == 0 && holder.l_type != F_UNLCK;
    // The holder's lock may begin before the range, and the record named should be one that was
    // asked for.
    const off_t held = seen ? std::max(holder.l_start, start) : start;
    which = "record " + std::to_string(held / static_cast<off_t>(shape_.RecordSize) + 1);
  }
  FailUserBase(
      Called() + ": " + which + " stayed locked by the BBS for " + std::to_string(LockWait.count() / 1000) + " seconds",
      DosError::AccessDenied);
}

const UserEntry& SynchronetUserBase::Next() {
  const std::size_t recordSize = shape_.RecordSize;
  const std::int32_t number = entry_.UserNumber + 1;
  if (filled_ - position_ < recordSize) {
    FailUserBase(Called() + " is cut short: record " + std::to_string(number) + " holds " +
                 std::to_string(filled_ - position_) + " of its " + std::to_string(recordSize) + " bytes");
  }
  // A view into buffer_, valid until the next ReadBlock overwrites it; ReadSynchronetRecord fills
  // entry_ from it before that can happen.
  const std::span<const unsigned char> record(buffer_.data() + position_, recordSize);
  if (!EndsItsLine(shape_, record)) {
    FailUserBase(Called() + ": record " + std::to_string(number) +
                 (shape_.Layout == SynchronetLayout::UserTab ? " does not end in a line feed: not a user.tab"
                                                             : " does not end in CR LF: not a user.dat"));
  }
  ReadSynchronetRecord(shape_, record, entry_);
  position_ += recordSize;
  entry_.UserNumber = number;
  ++usersRead_;
  return entry_;
}

UserLookUp SynchronetUserBase::UserNumbered(std::int32_t number) {
  // Record 0 is user 1, the sysop, handed out only when offered.
  if (number < (offerSysop_ ? 1 : 2)) return {.Supported = true, .User = std::nullopt};
  const std::size_t recordSize = shape_.RecordSize;
  std::vector<unsigned char> record(recordSize);
  // User numbers are one above record numbers, so user 1 is at offset 0 and user 3 at twice the
  // record size. A number past the end of the file reads short and is reported as no user.
  const auto start = static_cast<off_t>(static_cast<std::size_t>(number - 1) * recordSize);
  if (ReadLocked(start, recordSize, record.data()) < recordSize) return {.Supported = true, .User = std::nullopt};
  // A record the walk would refuse is left to the walk to tell.
  if (!EndsItsLine(shape_, record)) return {};
  UserLookUp found{.Supported = true, .User = UserEntry{}};
  ReadSynchronetRecord(shape_, record, *found.User);
  found.User->UserNumber = number;
  return found;
}

void SynchronetUserBase::Close() {
  const int descriptor = descriptor_;
  // Cleared before the close, so that neither a second Close nor the destructor closes the same
  // number again if this one fails; by then it could belong to another file.
  descriptor_ = -1;
  if (descriptor >= 0 && ::close(descriptor) != 0) RunError(DosCodeFromErrno(errno, FileAction::Close));
}
