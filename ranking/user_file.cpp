/*
 * Reads fixed-size records through one buffer that is refilled a block at a time. When a record is
 * asked for and too few bytes are left, RefillForRecord calls Fill, which keeps the unread
 * remainder and reads on behind it. Pointers into the buffer therefore hold only until the next
 * record is requested.
 */
#include "ranking/user_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dos_errors.h"
#include "platform/files.h"
#include "platform/runtime.h"

UserFileReader::UserFileReader(const UserFileFormat& format) : format_(format), blockSize_(BlockSize(format)) {}

UserFileReader::~UserFileReader() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

bool UserFileReader::Open(std::string_view dosPath) {
  // Reopening drops the old file, its buffered bytes and the user count, so numbering starts at 1
  // again.
  if (descriptor_ >= 0) Close();
  position_ = filled_ = 0;
  ended_ = false;
  entry_ = {};
  if (dosPath.empty()) {
    errno = ENOENT;
    return false;
  }
  descriptor_ = OpenDosFile(dosPath, O_RDONLY);
  if (descriptor_ < 0) return false;
  // DOS cannot open a directory as a file; neither can the door.
  struct stat status {};
  if (fstat(descriptor_, &status) == 0 && S_ISDIR(status.st_mode)) {
    ::close(descriptor_);
    descriptor_ = -1;
    errno = EISDIR;
    return false;
  }
  posix_fadvise(descriptor_, 0, 0, POSIX_FADV_SEQUENTIAL);
  for (std::size_t record = 0; record < format_.LeadingRecords; ++record) NextRecord();
  return true;
}

void UserFileReader::Fill() {
  // Only a short last record can be left over; it moves to the front.
  const std::size_t left = filled_ - position_;
  std::memmove(buffer_.data(), buffer_.data() + position_, left);
  position_ = 0;
  filled_ = left;
  // A read may return fewer bytes than asked for, so it is repeated until the block is full or a
  // count of zero marks the end.
  while (filled_ < blockSize_) {
    const ssize_t count = ::read(descriptor_, buffer_.data() + filled_, blockSize_ - filled_);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) RunError(DosCodeFromErrno(errno, FileAction::Read));
    if (count == 0) {
      ended_ = true;
      return;
    }
    filled_ += static_cast<std::size_t>(count);
  }
}

void UserFileReader::RefillForRecord() {
  if (!ended_) Fill();
  // Still short after the refill means that the file ends inside this record.
  if (filled_ - position_ < format_.RecordSize) RunError(DosError::ReadPastEnd);
}

void UserFileReader::Close() {
  const int descriptor = descriptor_;
  // Forgotten before closing, so the destructor cannot close the same descriptor a second time.
  descriptor_ = -1;
  if (descriptor >= 0 && ::close(descriptor) != 0) RunError(DosCodeFromErrno(errno, FileAction::Close));
}
