/*
 * Walks a Synchronet user file in locked blocks and turns its records into user entries, keeping a
 * failure as a problem on the object. Start learns the record layout from the first bytes and sets
 * where the walk begins. AtEnd then fills the buffer through ReadBlock and Next takes one record
 * out of it, so AtEnd has to be called before Next. BeganAgain runs Start once more when the file
 * changed during the walk. Blocks and single look-ups share ReadLocked, whose callers test
 * Failed() as well as the byte count.
 */
#include "userbase/synchronet_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/ascii_case.h"
#include "platform/dos_errors.h"
#include "platform/files.h"
#include "platform/lock_wait.h"
#include "platform/retry.h"
#include "userbase/user_base_problem.h"
#include "userbase/user_base_signature.h"

namespace {

// The last component of a path, "\" separating directories as "/" does.
std::string_view FileNameOf(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string SynchronetUserBase::Called() const { return UserBaseCalled(UserBaseKind::Synchronet, path_); }

void SynchronetUserBase::Refuse(std::string what, std::int16_t fault, std::optional<std::int64_t> record) {
  UserBaseProblem problem = Refused(UserBaseKind::Synchronet, path_, std::move(what), fault);
  problem.Record = record;
  Fail(std::move(problem));
}

void SynchronetUserBase::FailCall(int error, FileAction action) {
  Fail(CallFailed(UserBaseKind::Synchronet, path_, error, action));
}

bool SynchronetUserBase::Open(std::string_view path, bool offerSysop) {
  // Kept before the file is opened, since the message of a failed open and the stale check in
  // Start both read path_.
  path_ = std::string(path);
  if (!file_.Open(path)) {
    Fail(NotOpened(UserBaseKind::Synchronet, path_, errno));
    return false;
  }
  Start(offerSysop);
  return !Failed();
}

// Open and BeganAgain both come here, so the state a walk changes is reset in this one place; a
// field left out would carry over from the abandoned walk. A failure leaves its problem and
// returns early, and callers learn of it through Failed().
void SynchronetUserBase::Start(bool offerSysop) {
  shape_ = {};
  position_ = filled_ = 0;
  ended_ = false;
  usersRead_ = 0;
  entry_ = {};
  offerSysop_ = offerSysop;
  if (!RefuseStaleUserDat()) return;
  // The file as it was opened is walked; a change meanwhile walks it again.
  const std::optional<std::uint64_t> size = file_.Size();
  if (!size) return FailCall(errno);
  limit_ = *size;
  posix_fadvise(file_.Descriptor(), 0, 0, POSIX_FADV_SEQUENTIAL);

  // The layout is still unknown, so the read is sized for the largest record. A smaller file gives
  // fewer bytes, and head keeps the unread rest of the buffer out of the test.
  buffer_.resize(MaxUserTabRecordSize);
  const std::size_t head = ReadLocked(0, buffer_.size(), buffer_.data());
  if (Failed()) return;
  std::string problem;
  const std::optional<SynchronetShape> shape = SynchronetShapeOf({buffer_.data(), head}, problem);
  if (!shape)
    return Refuse(Called() + ": " + problem + LikelyKindHint(file_.Descriptor(), UserBaseKind::Synchronet, path_));
  shape_ = *shape;
  // A block and the first byte after it, which tells whether the file goes on.
  buffer_.resize(std::max(buffer_.size(), RecordsPerBlock * shape_.RecordSize + 1));
  nextRecord_ = offerSysop ? 0 : 1;
  // Next adds 1 before it hands out a user, so this is the number before the first one: 0 makes
  // the first user 1, while 1 goes with skipping record 0 and makes it user 2.
  entry_.UserNumber = static_cast<std::int32_t>(nextRecord_);
}

// An upgrade to 3.20 leaves user.dat in place: from then on it is stale.
bool SynchronetUserBase::RefuseStaleUserDat() {
  const std::string_view name = FileNameOf(path_);
  if (!SameIgnoringAsciiCase(name, "user.dat")) return true;
  // The directory part is kept as given: data/user/USER.DAT is checked against data/user/user.tab.
  const std::string beside = path_.substr(0, path_.size() - name.size()) + "user.tab";
  if (!DirectoryEntryMatches(beside)) return true;
  Refuse(Called() + " is stale: the board runs on " + ResolveDosPath(beside) +
         " beside it since its upgrade to 3.20; name that file instead");
  return false;
}

void SynchronetUserBase::ReadBlock() {
  const std::size_t recordSize = shape_.RecordSize;
  const std::uint64_t start = nextRecord_ * recordSize;
  // With 1000-byte records and a limit of 300000, a walk from record 0 first asks for 256001
  // bytes, keeps 256000 and goes on at record 256. The second block asks for the 44000 bytes left,
  // reaches the limit and ends the walk, even if the BBS has appended records since.
  const std::size_t wanted = static_cast<std::size_t>(
      std::min<std::uint64_t>(RecordsPerBlock * recordSize + 1, limit_ - std::min(start, limit_)));
  const std::size_t got = ReadLocked(static_cast<off_t>(start), wanted, buffer_.data());
  position_ = 0;
  ended_ = Failed() || got < wanted || start + wanted == limit_;
  // The extra byte belongs to the next record, so it is dropped here and read again with the next
  // block. At the end nothing is dropped, which leaves part of a record for Next to refuse. After
  // a failure the block is empty, so no half-read data is handed out.
  filled_ = Failed() ? 0 : ended_ ? got : wanted - 1;
  nextRecord_ += filled_ / recordSize;
}

std::size_t SynchronetUserBase::ReadLocked(off_t start, std::size_t length, unsigned char* into) {
  const BlockRead got = file_.ReadAt(start, into, length, BlockLock::Range);
  switch (got.Ended) {
    case BlockRead::End::Read: break;
    case BlockRead::End::CallFailed: FailCall(got.Error); break;
    case BlockRead::End::LockFailed:
      Refuse(Called() + " cannot be locked for reading: " + std::strerror(got.Error), DosError::AccessDenied);
      break;
    // Where the holder's offset is not known, the start of the range stands in for it, and the
    // message names the first record asked for.
    case BlockRead::End::LockedPastWait: FailLocked(got.HeldAt.value_or(start)); break;
    case BlockRead::End::Stopped: Fail(StoppedWaiting(UserBaseKind::Synchronet, path_)); break;
  }
  return got.Bytes;
}

void SynchronetUserBase::FailLocked(off_t held) {
  // Until the first record told the layout, no record can be named.
  std::string which = "its first records";
  std::optional<std::int64_t> record;
  if (shape_.RecordSize > 0) {
    // Offsets count from 0 and records in messages from 1: with 1000-byte records, a lock at byte
    // 2500 is in record 3.
    record = held / static_cast<off_t>(shape_.RecordSize) + 1;
    which = "record " + std::to_string(*record);
  }
  Refuse(Called() + ": " + which + " stayed locked by the BBS for " +
             std::to_string(std::chrono::duration_cast<std::chrono::seconds>(LockWait::UserBaseBound).count()) +
             " seconds",
         DosError::AccessDenied, record);
}

const UserEntry& SynchronetUserBase::Next() {
  const std::size_t recordSize = shape_.RecordSize;
  // Worked out before the record is read into entry_ and stored after it, so the numbering does
  // not depend on what ReadSynchronetRecord does to UserNumber.
  const std::int32_t number = entry_.UserNumber + 1;
  if (filled_ - position_ < recordSize) {
    Refuse(Called() + " is cut short: record " + std::to_string(number) + " holds " +
               std::to_string(filled_ - position_) + " of its " + std::to_string(recordSize) + " bytes",
           DosError::ReadPastEnd, number);
    // Apart from this mark, entry_ still holds what it held before the call, and position_ has not
    // moved.
    entry_.Ranked = false;
    return entry_;
  }
  const std::span<const unsigned char> record(buffer_.data() + position_, recordSize);
  if (!EndsItsLine(shape_, record)) {
    Refuse(Called() + ": record " + std::to_string(number) +
               (shape_.Layout == SynchronetLayout::UserTab ? " does not end in a line feed: not a user.tab"
                                                           : " does not end in CR LF: not a user.dat"),
           DosError::ReadPastEnd, number);
    entry_.Ranked = false;
    return entry_;
  }
  ReadSynchronetRecord(shape_, record, entry_);
  position_ += recordSize;
  entry_.UserNumber = number;
  ++usersRead_;
  return entry_;
}

bool SynchronetUserBase::BeganAgain() {
  if (Failed()) return false;
  switch (file_.EndWalk()) {
    case ReadOnlyFile::WalkEnd::Stands: return false;
    case ReadOnlyFile::WalkEnd::ChangedUnderEach: Refuse(ReadOnlyFile::ChangedUnderEachWalk(Called())); return false;
    case ReadOnlyFile::WalkEnd::Again: break;
  }
  // The counters and the entry start afresh, so the users of the abandoned walk will be handed out
  // again. True is returned even if Start left a problem; AtEnd then reports the end at once.
  Start(offerSysop_);
  return true;
}

UserLookUp SynchronetUserBase::UserNumbered(std::int32_t number) {
  // Record 0 is user 1, the sysop, handed out only when offered.
  if (number < (offerSysop_ ? 1 : 2)) return {.Supported = true, .User = std::nullopt};
  const std::size_t recordSize = shape_.RecordSize;
  const std::uint64_t start = static_cast<std::uint64_t>(number - 1) * recordSize;
  // The walk stops at the size the file had when it was opened.
  if (start + recordSize > limit_) return {.Supported = true, .User = std::nullopt};
  // A buffer of its own, because buffer_ may still hold records the walk has not handed out.
  std::vector<unsigned char> record(recordSize);
  if (ReadLocked(static_cast<off_t>(start), recordSize, record.data()) < recordSize || Failed()) {
    return {.Supported = true, .User = std::nullopt};
  }
  // A record the walk would refuse is left to the walk to tell.
  if (!EndsItsLine(shape_, record)) return {};
  UserLookUp found{.Supported = true, .User = UserEntry{}};
  ReadSynchronetRecord(shape_, record, *found.User);
  found.User->UserNumber = number;
  return found;
}

void SynchronetUserBase::Close() {
  if (const int error = file_.Close(); error != 0) FailCall(error, FileAction::Close);
}
