/*
 * Walks a user file of fixed-size records block by block, from opening it to deciding whether it
 * must be walked again. Open hands over to Start, which checks the file's kind, fixes how many
 * bytes to walk and passes the leading records; RefillForRecord then supplies the buffer through
 * Fill and ReadBlock. The bytes from position_ to filled_ are still unused, readTo_ is the file
 * offset read up to, and limit_ is where reading stops. UserNumbered reads a single record beside
 * the walk without moving any of these.
 */
#include "userbase/fixed_record_source.h"

#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/dos_errors.h"
#include "platform/lock_wait.h"
#include "userbase/fixed_record_formats.h"
#include "userbase/user_base_problem.h"
#include "userbase/user_base_signature.h"

namespace {

std::string Plural(std::size_t count, std::string_view noun) {
  return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

}  // namespace

UserFileReader::UserFileReader(const UserFileFormat& format)
    : format_(&format), decode_(DecoderFor(format)), blockSize_(BlockSize(format)) {}

bool UserFileReader::Open(std::string_view dosPath, bool offerSysop) {
  if (!OpenFile(dosPath)) {
    Fail(NotOpened(format_->Kind, std::string(dosPath), errno));
    return false;
  }
  Start(*format_, offerSysop);
  return !Failed();
}

bool UserFileReader::OpenFile(std::string_view dosPath) {
  path_ = std::string(dosPath);
  return file_.Open(dosPath);
}

std::optional<std::uint64_t> UserFileReader::FileSize() {
  const std::optional<std::uint64_t> size = file_.Size();
  if (!size) FailCall(errno);
  return size;
}

// The record is set only where the fault belongs to one; otherwise the problem concerns the file
// as a whole.
void UserFileReader::Refuse(std::string what, std::int16_t fault, std::optional<std::int64_t> record) {
  UserBaseProblem problem = Refused(format_->Kind, path_, std::move(what), fault);
  problem.Record = record;
  Fail(std::move(problem));
}

void UserFileReader::FailCall(int error, FileAction action) { Fail(CallFailed(format_->Kind, path_, error, action)); }

std::string UserFileReader::Called() const { return UserBaseCalled(format_->Kind, path_); }

// The tests run from the most telling message to the least: an SQLite file would often fail the
// size test too, but naming it helps the sysop more than a remainder. False means either a refusal
// or a failed read, with the problem already recorded.
bool UserFileReader::RefuseUnlessWhole() {
  const UserFileFormat& format = *format_;
  const std::string kind = std::string(format.Package) + " " + std::string(format.FileName);
  const std::optional<FileHead> head = ReadFileHead(file_.Descriptor());
  if (!head) {
    FailCall(errno);
    return false;
  }
  const std::string hint = LikelyKindHint(*head, format.Kind, path_);
  const std::uint64_t size = head->Size;
  if (LooksLike(UserBaseKind::Enigma, *head)) {
    Refuse(Called() + " is an SQLite database, not a " + kind + hint);
  } else if (size % format.RecordSize != 0) {
    Refuse(Called() + ": " + Plural(size, "byte") + (size == 1 ? " is" : " are") + " not a whole number of " +
           std::to_string(format.RecordSize) + "-byte records: not a " + kind + hint);
  } else if (size < format.LeadingRecords * format.RecordSize) {
    // An empty file is caught here, since 0 leaves no remainder above and a sound format has at
    // least one leading record.
    Refuse(Called() + ": " + Plural(size, "byte") + (size == 1 ? " holds" : " hold") + " fewer than the " +
           Plural(format.LeadingRecords, "record") + " every " + kind + " begins with" + hint);
  } else if (!LooksLike(format.Kind, *head)) {
    Refuse(Called() + " is not a " + kind + ": " + std::string(WhatItLacks(format.Kind)) + hint);
  }
  return !Failed();
}

// A Telegard file keeps its first behaviour, a cut one walked to its cut;
// one that is plainly another kind's base is refused before the walk.
bool UserFileReader::RefuseAnotherKind() {
  const std::optional<FileHead> head = ReadFileHead(file_.Descriptor());
  if (!head) {
    FailCall(errno);
    return false;
  }
  if (LooksLike(format_->Kind, *head)) return true;
  const std::string hint = LikelyKindHint(*head, format_->Kind, path_);
  // Without a hint of another kind, the file is let through even though it does not look like its
  // own.
  if (!hint.empty()) {
    Refuse(Called() + " is not a Telegard USER.LST of " + std::to_string(format_->RecordSize) + "-byte records" + hint);
  }
  return !Failed();
}

void UserFileReader::Start(const UserFileFormat& format, bool offerSysop) {
  // Both Open and BeganAgain come here, so everything a walk changes is reset. The format may
  // differ from the constructor's, which is why the decoder and block size are set again with it.
  format_ = &format;
  offerSysop_ = offerSysop;
  decode_ = DecoderFor(format);
  blockSize_ = BlockSize(format);
  position_ = filled_ = 0;
  readTo_ = 0;
  // Stays 0 if a check below fails, so that ReadBlock finds nothing to read.
  limit_ = 0;
  ended_ = false;
  usersRead_ = 0;
  entry_ = {};
  if (format.CheckedWhole ? !RefuseUnlessWhole() : !RefuseAnotherKind()) return;
  // The file as it was opened is walked; a change meanwhile walks it again.
  const std::optional<std::uint64_t> size = FileSize();
  if (!size) return;
  limit_ = *size;
  // Only advice to the kernel: its result is ignored, as the walk works the same without it.
  posix_fadvise(file_.Descriptor(), 0, 0, POSIX_FADV_SEQUENTIAL);
  // A format must have at least one leading record, or offering the sysop would wrap this below
  // zero. With one leading record numbered 0, the walk starts from user number 0, or from -1 when
  // the sysop is offered, so that the next record is one higher.
  const std::size_t passed = format.LeadingRecords - (offerSysop ? 1 : 0);
  for (std::size_t record = 0; record < passed; ++record) {
    if (NextRecord() == nullptr) return;
  }
  // The BBS numbers its users by record: the leading ones are numbered too.
  entry_.UserNumber = format.FirstRecordNumber + static_cast<std::int32_t>(passed) - 1;
}

// An answer that is supported but has no user means the walk will not meet that number; a default
// one leaves the search to the walk.
UserLookUp UserFileReader::UserNumbered(std::int32_t number) {
  UserLookUp found;
  found.Supported = true;
  // The leading records are handed out only for the sysop, when offered.
  const std::int64_t first =
      format_->FirstRecordNumber + static_cast<std::int64_t>(format_->LeadingRecords) - (offerSysop_ ? 1 : 0);
  // Must come before the offset is worked out: a negative difference would turn into a huge
  // unsigned one.
  if (number < first) return found;
  const auto offset = static_cast<std::uint64_t>(number - format_->FirstRecordNumber) * format_->RecordSize;
  // Measured against the walk's own limit, not the file's present size, so a record appended since
  // is not found. With 1000-byte records numbered from 0, user 3 needs a limit of at least 4000.
  if (offset + format_->RecordSize > limit_) return found;
  std::array<unsigned char, MaxRecordSize> record{};
  const BlockRead got = file_.ReadAt(static_cast<off_t>(offset), record.data(), format_->RecordSize,
                                     format_->LockedPerBlock ? BlockLock::WholeFile : BlockLock::None);
  // A pipe has no offsets: the walk alone can read it.
  if (got.Ended == BlockRead::End::CallFailed && got.Error == ESPIPE) return {};
  if (got.Ended != BlockRead::End::Read) {
    FailBlock(got);
    return found;
  }
  if (got.Bytes < format_->RecordSize) return found;
  found.User.emplace();
  found.User->UserNumber = number;
  decode_(*format_, record.data(), *found.User);
  return found;
}

void UserFileReader::Fill() {
  // Only a short last record can be left over; it moves to the front.
  const std::size_t left = filled_ - position_;
  // The two ranges overlap when more bytes are left over than were used, which memcpy does not
  // allow.
  std::memmove(buffer_.data(), buffer_.data() + position_, left);
  position_ = 0;
  filled_ = left;
  ReadBlock();
}

void UserFileReader::ReadBlock() {
  // The smaller is taken in 64 bits before narrowing, so a large file cannot truncate it. With 96
  // bytes left in a 4096-byte block, up to 4000 are read, or just the 500 that remain before the
  // limit.
  const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(blockSize_ - filled_, limit_ - readTo_));
  if (wanted == 0) {
    ended_ = true;
    return;
  }
  const BlockRead got = file_.ReadAt(static_cast<off_t>(readTo_), buffer_.data() + filled_, wanted,
                                     format_->LockedPerBlock ? BlockLock::WholeFile : BlockLock::None);
  // Bytes that arrived before a failure or a short read are counted as well, so readTo_ tells
  // where the file really ended.
  filled_ += got.Bytes;
  readTo_ += got.Bytes;
  if (got.Ended != BlockRead::End::Read) FailBlock(got);
  // A short read means the file has shrunk below the limit; what is left in the buffer is then
  // judged by RefillForRecord.
  if (got.Ended != BlockRead::End::Read || got.Bytes < wanted || readTo_ == limit_) ended_ = true;
}

void UserFileReader::FailBlock(const BlockRead& got) {
  switch (got.Ended) {
    case BlockRead::End::Read: return;
    case BlockRead::End::CallFailed: return FailCall(got.Error);
    case BlockRead::End::LockFailed:
      return Refuse(Called() + " cannot be locked for reading: " + std::strerror(got.Error), DosError::AccessDenied);
    case BlockRead::End::Stopped: return Fail(StoppedWaiting(format_->Kind, path_));
    case BlockRead::End::LockedPastWait:
      return Refuse(
          Called() + " is held locked by another program: no shared lock for reading within " +
              std::to_string(std::chrono::duration_cast<std::chrono::seconds>(LockWait::UserBaseBound).count()) +
              " seconds",
          DosError::AccessDenied);
  }
}

// To be called only when another record is due: with the end reached and 0 bytes left, it reports
// a cut file just as it does for half a record.
bool UserFileReader::RefillForRecord() {
  if (!ended_) Fill();
  if (!Failed() && filled_ - position_ < format_->RecordSize) FailCutShort();
  return !Failed();
}

void UserFileReader::FailCutShort() {
  const UserFileFormat& format = *format_;
  if (format.CheckedWhole) {
    // This number counts records in the file from 0, so a cut at byte 2500 of 1000-byte records is
    // inside record 2; the problem's own record is the BBS's user number.
    Refuse(Called() + " ends inside record " + std::to_string(readTo_ / format.RecordSize) +
               ": it was cut while the door read it; rank again once the BBS is done with it",
           DosError::ReadPastEnd, entry_.UserNumber + 1);
    return;
  }
  // Asked of the file directly, because FileSize would record a failure of its own in place of the
  // cut; -1 stands for an unknown size.
  const std::optional<std::uint64_t> now = file_.Size();
  const long long size = now ? static_cast<long long>(*now) : -1;
  Refuse(Called() + " is cut short: " + std::to_string(size) + " bytes are not at least " +
             std::to_string(format.LeadingRecords) + " whole records of " + std::to_string(format.RecordSize) +
             " bytes" + LikelyKindHint(file_.Descriptor(), format.Kind, path_),
         DosError::ReadPastEnd, entry_.UserNumber + 1);
}

// False means either that the walk stands or that it failed, and true may come with a failure from
// Start, so Failed must be asked in both cases. After true, the users already handed out come
// again from the first.
bool UserFileReader::BeganAgain() {
  if (Failed()) return false;
  switch (file_.EndWalk()) {
    case ReadOnlyFile::WalkEnd::Stands: return false;
    case ReadOnlyFile::WalkEnd::ChangedUnderEach: Refuse(ReadOnlyFile::ChangedUnderEachWalk(Called())); return false;
    case ReadOnlyFile::WalkEnd::Again: break;
  }
  Start(*format_, offerSysop_);
  return true;
}

void UserFileReader::Close() {
  if (const int error = file_.Close(); error != 0) FailCall(error, FileAction::Close);
}
