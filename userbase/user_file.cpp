#include "userbase/user_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/dos_errors.h"
#include "platform/files.h"
#include "platform/retry.h"
#include "platform/runtime.h"
#include "userbase/user_base_problem.h"
#include "userbase/user_base_signature.h"

namespace {

// The BBS's own next access waits for the door's shared lock; the door waits
// this long at most for the BBS's.
constexpr auto LockWaitBound = std::chrono::seconds(2);
constexpr auto LongestLockPause = std::chrono::milliseconds(50);

std::string Plural(std::size_t count, std::string_view noun) {
  return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

}  // namespace

UserFileReader::UserFileReader(const UserFileFormat& format)
    : format_(&format), decode_(DecoderFor(format)), blockSize_(BlockSize(format)) {}

UserFileReader::~UserFileReader() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

bool UserFileReader::OpenFile(std::string_view dosPath) {
  if (descriptor_ >= 0) Close();
  if (dosPath.empty()) {
    errno = ENOENT;
    return false;
  }
  path_ = std::string(dosPath);
  descriptor_ = OpenDosFileToRead(dosPath);
  if (descriptor_ < 0) return false;
  walks_ = 1;
  // What the file was at the start, to tell whether it changed under the walk.
  opened_ = {};
  fstat(descriptor_, &opened_);
  return true;
}

std::uint64_t UserFileReader::FileSize() const {
  struct stat status {};
  if (fstat(descriptor_, &status) != 0) RunError(DosCodeFromErrno(errno, FileAction::Read));
  return static_cast<std::uint64_t>(status.st_size);
}

std::string UserFileReader::Called() const { return UserBaseCalled(format_->Kind, path_); }

void UserFileReader::RefuseUnlessWhole() {
  const UserFileFormat& format = *format_;
  const std::string kind = std::string(format.Package) + " " + std::string(format.FileName);
  const std::optional<FileHead> head = ReadFileHead(descriptor_);
  if (!head) RunError(DosCodeFromErrno(errno, FileAction::Read));
  const std::string hint = LikelyKindHint(*head, format.Kind, path_);
  if (LooksLike(UserBaseKind::Enigma, *head)) FailUserBase(Called() + " is an SQLite database, not a " + kind + hint);
  const std::uint64_t size = head->Size;
  if (size % format.RecordSize != 0) {
    FailUserBase(Called() + ": " + Plural(size, "byte") + (size == 1 ? " is" : " are") + " not a whole number of " +
                 std::to_string(format.RecordSize) + "-byte records: not a " + kind + hint);
  }
  if (size < format.LeadingRecords * format.RecordSize) {
    FailUserBase(Called() + ": " + Plural(size, "byte") + (size == 1 ? " holds" : " hold") + " fewer than the " +
                 Plural(format.LeadingRecords, "record") + " every " + kind + " begins with" + hint);
  }
  if (!LooksLike(format.Kind, *head)) {
    FailUserBase(Called() + " is not a " + kind + ": " + std::string(WhatItLacks(format.Kind)) + hint);
  }
}

// A Telegard file keeps its first behaviour, a cut one walked to its cut;
// one that is plainly another kind's base is refused before the walk.
void UserFileReader::RefuseAnotherKind() {
  const std::optional<FileHead> head = ReadFileHead(descriptor_);
  if (!head) RunError(DosCodeFromErrno(errno, FileAction::Read));
  if (LooksLike(format_->Kind, *head)) return;
  const std::string hint = LikelyKindHint(*head, format_->Kind, path_);
  if (!hint.empty()) {
    FailUserBase(Called() + " is not a Telegard USER.LST of " + std::to_string(format_->RecordSize) + "-byte records" +
                 hint);
  }
}

void UserFileReader::Start(const UserFileFormat& format, bool offerSysop) {
  format_ = &format;
  offerSysop_ = offerSysop;
  decode_ = DecoderFor(format);
  blockSize_ = BlockSize(format);
  position_ = filled_ = 0;
  readTo_ = 0;
  limit_ = Unbounded;
  ended_ = false;
  usersRead_ = 0;
  entry_ = {};
  if (format.CheckedWhole) {
    RefuseUnlessWhole();
    // What the BBS adds while the walk goes on is left for the next ranking.
    limit_ = FileSize();
  } else {
    RefuseAnotherKind();
  }
  posix_fadvise(descriptor_, 0, 0, POSIX_FADV_SEQUENTIAL);
  const std::size_t passed = format.LeadingRecords - (offerSysop ? 1 : 0);
  for (std::size_t record = 0; record < passed; ++record) NextRecord();
  // The BBS numbers its users by record: the leading ones are numbered too.
  entry_.UserNumber = format.FirstRecordNumber + static_cast<std::int32_t>(passed) - 1;
}

UserLookUp UserFileReader::UserNumbered(std::int32_t number) {
  UserLookUp found;
  found.Supported = true;
  // The leading records are handed out only for the sysop, when offered.
  const std::int64_t first =
      format_->FirstRecordNumber + static_cast<std::int64_t>(format_->LeadingRecords) - (offerSysop_ ? 1 : 0);
  if (number < first) return found;
  const auto offset = static_cast<std::uint64_t>(number - format_->FirstRecordNumber) * format_->RecordSize;
  if (offset + format_->RecordSize > limit_) return found;
  std::array<unsigned char, MaxRecordSize> record{};
  if (format_->LockedPerBlock) LockForBlock();
  const ssize_t count =
      Retried([&] { return ::pread(descriptor_, record.data(), format_->RecordSize, static_cast<off_t>(offset)); });
  const int error = errno;
  if (format_->LockedPerBlock) flock(descriptor_, LOCK_UN);
  // A pipe has no offsets: the walk alone can read it.
  if (count < 0 && error == ESPIPE) return {};
  if (count < 0) RunError(DosCodeFromErrno(error, FileAction::Read));
  if (static_cast<std::size_t>(count) < format_->RecordSize) return found;
  found.User.emplace();
  found.User->UserNumber = number;
  decode_(*format_, record.data(), *found.User);
  return found;
}

void UserFileReader::Fill() {
  // Only a short last record can be left over; it moves to the front.
  const std::size_t left = filled_ - position_;
  std::memmove(buffer_.data(), buffer_.data() + position_, left);
  position_ = 0;
  filled_ = left;
  if (!format_->LockedPerBlock) {
    ReadBlock();
    return;
  }
  LockForBlock();
  ReadBlock();
  flock(descriptor_, LOCK_UN);
}

void UserFileReader::ReadBlock() {
  while (filled_ < blockSize_) {
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(blockSize_ - filled_, limit_ - readTo_));
    if (wanted == 0) {
      ended_ = true;
      return;
    }
    const ssize_t count = Retried([&] { return ::read(descriptor_, buffer_.data() + filled_, wanted); });
    if (count < 0) RunError(DosCodeFromErrno(errno, FileAction::Read));
    if (count == 0) {
      ended_ = true;
      if (limit_ != Unbounded) CheckTheEnd();
      return;
    }
    filled_ += static_cast<std::size_t>(count);
    readTo_ += static_cast<std::uint64_t>(count);
  }
  if (readTo_ == limit_) ended_ = true;
}

// Retried without blocking, so that a BBS that holds the lock for good ends
// the door with a clear line instead of a hang.
void UserFileReader::LockForBlock() {
  const auto start = std::chrono::steady_clock::now();
  auto pause = std::chrono::milliseconds(1);
  while (flock(descriptor_, LOCK_SH | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) RunError(DosCodeFromErrno(errno, FileAction::Read));
    if (std::chrono::steady_clock::now() - start >= LockWaitBound) {
      FailUserBase(Called() + " is held locked by another program: no shared lock for reading within " +
                       std::to_string(std::chrono::seconds(LockWaitBound).count()) + " seconds",
                   DosError::AccessDenied);
    }
    std::this_thread::sleep_for(pause);
    ActOnStopSignal();
    pause = std::min(pause * 2, LongestLockPause);
  }
}

// The file ended before the size it had when the walk began. Cut at the
// walk's place, it is the file after the cut; cut behind it, some users
// already read are no longer there, and the lists would mix two files.
void UserFileReader::CheckTheEnd() {
  const std::uint64_t size = FileSize();
  if (size < readTo_) {
    FailUserBase(Called() + " was cut to " + Plural(size, "byte") + " while the door read it, behind users " +
                 "already read; rank again once the BBS is done with it");
  }
}

void UserFileReader::RefillForRecord() {
  if (!ended_) Fill();
  if (filled_ - position_ < format_->RecordSize) FailCutShort();
}

void UserFileReader::FailCutShort() {
  const UserFileFormat& format = *format_;
  if (format.CheckedWhole) {
    FailUserBase(Called() + " ends inside record " + std::to_string(readTo_ / format.RecordSize) +
                 ": it was cut while the door read it; rank again once the BBS is done with it");
  }
  struct stat status {};
  const long long size = fstat(descriptor_, &status) == 0 ? static_cast<long long>(status.st_size) : -1;
  FailUserBase(Called() + " is cut short: " + std::to_string(size) + " bytes are not at least " +
               std::to_string(format.LeadingRecords) + " whole records of " + std::to_string(format.RecordSize) +
               " bytes" + LikelyKindHint(descriptor_, format.Kind, path_));
}

bool UserFileReader::BeganAgain() {
  if (!ChangedSinceOpen()) return false;
  if (walks_ == MostWalks) {
    FailUserBase(Called() + ": changed under each of " + std::to_string(MostWalks) + " walks");
  }
  const int walks = walks_;
  // Gone since the walk: what was read stands.
  if (!OpenFile(std::string(path_))) return false;
  walks_ = walks + 1;
  Start(*format_, offerSysop_);
  return true;
}

bool UserFileReader::ChangedSinceOpen() const {
  struct stat now {};
  if (format_->CheckedWhole || fstat(descriptor_, &now) != 0) return false;
  const auto same = [](const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; };
  return now.st_size != opened_.st_size || !same(now.st_mtim, opened_.st_mtim) || !same(now.st_ctim, opened_.st_ctim);
}

void UserFileReader::Close() {
  const int descriptor = descriptor_;
  descriptor_ = -1;
  if (descriptor >= 0 && ::close(descriptor) != 0) RunError(DosCodeFromErrno(errno, FileAction::Close));
}
