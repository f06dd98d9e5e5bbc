#include "platform/file_batch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// What a new file would get: mkstemp's own mode is for secrets, and these
// files are for the BBS and the web server to read.
mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

bool WriteAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

bool FileBatch::Add(std::string_view name, std::string_view bytes) {
  std::string temporary = directory_ + "/.valdrek-XXXXXX";
  const int descriptor = mkostemp(temporary.data(), O_CLOEXEC);
  if (descriptor < 0) return Fail(directory_, errno);
  pending_.push_back({temporary, directory_ + "/" + std::string(name), descriptor});
  if (fchmod(descriptor, NewFileMode()) != 0 || !WriteAll(descriptor, bytes)) {
    return Fail(pending_.back().Final, errno);
  }
  return true;
}

bool FileBatch::Commit() {
  // Synced together at the end, the files share the file system's journal
  // commits instead of waiting for one each.
  for (Pending& file : pending_) {
    const bool synced = fsync(file.Descriptor) == 0;
    const int error = errno;
    const int descriptor = std::exchange(file.Descriptor, -1);
    // A failing sync or close is a file that must not replace the old one.
    if (close(descriptor) != 0 || !synced) return Fail(file.Final, synced ? errno : error);
  }
  for (std::size_t index = 0; index < pending_.size(); ++index) {
    Pending& file = pending_[index];
    if (rename(file.Temporary.c_str(), file.Final.c_str()) != 0) return Fail(file.Final, errno, index > 0);
    file.Temporary.clear();
  }
  pending_.clear();
  const int directory = open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) return Fail(directory_, errno, true);
  const bool synced = fsync(directory) == 0;
  const int error = errno;
  close(directory);
  // Some file systems cannot sync a directory; the renames stand all the same.
  return synced || error == EINVAL || Fail(directory_, error, true);
}

void FileBatch::Discard() {
  for (const Pending& file : pending_) {
    if (file.Descriptor >= 0) close(file.Descriptor);
    if (!file.Temporary.empty()) unlink(file.Temporary.c_str());
  }
  pending_.clear();
}

bool FileBatch::Fail(std::string path, int error, bool replaced) {
  Discard();
  error_ = {std::move(path), error, replaced};
  return false;
}
