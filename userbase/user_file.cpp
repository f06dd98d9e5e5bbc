#include "userbase/user_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dos_errors.h"
#include "platform/files.h"
#include "platform/runtime.h"
#include "userbase/user_base_problem.h"

UserFileReader::UserFileReader(const UserFileFormat& format) : format_(format), blockSize_(BlockSize(format)) {}

UserFileReader::~UserFileReader() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

bool UserFileReader::Open(std::string_view dosPath, bool offerSysop) {
  if (descriptor_ >= 0) Close();
  position_ = filled_ = 0;
  ended_ = false;
  usersRead_ = 0;
  entry_ = {};
  if (dosPath.empty()) {
    errno = ENOENT;
    return false;
  }
  path_ = std::string(dosPath);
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
  const std::size_t passed = format_.LeadingRecords - (offerSysop ? 1 : 0);
  for (std::size_t record = 0; record < passed; ++record) NextRecord();
  // The BBS numbers its users by record: the leading ones are numbered too.
  entry_.UserNumber = static_cast<std::int32_t>(passed) - 1;
  return true;
}

void UserFileReader::Fill() {
  // Only a short last record can be left over; it moves to the front.
  const std::size_t left = filled_ - position_;
  std::memmove(buffer_.data(), buffer_.data() + position_, left);
  position_ = 0;
  filled_ = left;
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
  if (filled_ - position_ < format_.RecordSize) FailCutShort();
}

// A call shows the fault by its number, as it always has; the export tells the line.
void UserFileReader::FailCutShort() {
  struct stat status {};
  const long long size = fstat(descriptor_, &status) == 0 ? static_cast<long long>(status.st_size) : -1;
  const std::string called = format_.Package.empty() ? "the user file " + path_
                                                     : "the " + std::string(format_.Package) + " user base " + path_;
  NoteUserBaseProblem(called + " is cut short: " + std::to_string(size) + " bytes are not at least " +
                      std::to_string(format_.LeadingRecords) + " whole records of " +
                      std::to_string(format_.RecordSize) + " bytes");
  RunError(DosError::ReadPastEnd);
}

void UserFileReader::Close() {
  const int descriptor = descriptor_;
  descriptor_ = -1;
  if (descriptor >= 0 && ::close(descriptor) != 0) RunError(DosCodeFromErrno(errno, FileAction::Close));
}
