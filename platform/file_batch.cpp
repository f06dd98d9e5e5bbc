#include "platform/file_batch.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files.h"
#include "platform/retry.h"

namespace {

bool WriteAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = Retried([&] { return write(descriptor, bytes.data(), bytes.size()); });
    if (written < 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

bool FileBatch::Add(std::string_view name, std::string_view bytes) {
  if (directoryDescriptor_ < 0 && !Lock()) return false;
  synced_ = false;
  std::string temporary;
  // A failed try may leave its name in the pattern: each starts anew.
  const int descriptor = Retried([&] {
    temporary = directory_ + "/.valdrek-XXXXXX";
    return mkostemp(temporary.data(), O_CLOEXEC);
  });
  if (descriptor < 0) return Fail(directory_, errno);
  pending_.push_back({temporary, directory_ + "/" + std::string(name), descriptor, {}, false});
  // These files are for the BBS and the web server to read.
  if (fchmod(descriptor, NewFileMode()) != 0 || !WriteAll(descriptor, bytes)) {
    return Fail(pending_.back().Final, errno);
  }
  return true;
}

// The directory is opened once: for its lock, and at the end to be synced.
bool FileBatch::Lock() {
  directoryDescriptor_ = Retried([&] { return open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (directoryDescriptor_ < 0) return Fail(directory_, errno);
  // Waits while another batch writes here; a stop signal ends the wait.
  RetriedUntilStopped([&] { return flock(directoryDescriptor_, LOCK_EX); });
  return true;
}

bool FileBatch::Sync() {
  // Synced together at the end, the files share the file system's journal
  // commits instead of waiting for one each.
  for (Pending& file : pending_) {
    if (file.Descriptor < 0) continue;
    const bool synced = Retried([&] { return fsync(file.Descriptor); }) == 0;
    const int error = errno;
    const int descriptor = std::exchange(file.Descriptor, -1);
    // A failing sync or close is a file that must not replace the old one.
    if (close(descriptor) != 0 || !synced) return Fail(file.Final, synced ? errno : error);
  }
  synced_ = true;
  return true;
}

bool FileBatch::Commit() {
  if (directoryDescriptor_ < 0 && !Lock()) return false;
  if (!synced_ && !Sync()) return false;
  for (Pending& file : pending_) KeepOld(file);
  for (std::size_t index = 0; index < pending_.size(); ++index) {
    Pending& file = pending_[index];
    if (Retried([&] { return rename(file.Temporary.c_str(), file.Final.c_str()); }) != 0) {
      const int error = errno;
      return Fail(file.Final, error, !PutBackOld(index));
    }
    file.Temporary.clear();
  }
  DropOld();
  pending_.clear();
  const bool synced = Retried([&] { return fsync(directoryDescriptor_); }) == 0;
  const int error = errno;
  Discard();
  // Some file systems cannot sync a directory; the renames stand all the same.
  return synced || error == EINVAL || Fail(directory_, error, true);
}

// The file a new one replaces keeps a second name (a hard link beside it)
// until every new file is in place, so that a rename failing half-way can
// put the old ones back. A file system without hard links keeps none.
void FileBatch::KeepOld(Pending& file) {
  file.Old = file.Temporary + "-old";
  if (link(file.Final.c_str(), file.Old.c_str()) == 0) return;
  file.Fresh = errno == ENOENT;
  file.Old.clear();
}

// The files before `failed` get their old selves back, a fresh one is taken
// away; false when one of them cannot be.
bool FileBatch::PutBackOld(std::size_t failed) {
  bool all = true;
  for (std::size_t index = 0; index < failed; ++index) {
    Pending& file = pending_[index];
    if (!file.Old.empty() && Retried([&] { return rename(file.Old.c_str(), file.Final.c_str()); }) == 0) {
      file.Old.clear();
    } else if (!file.Fresh || unlink(file.Final.c_str()) != 0) {
      all = false;
    }
  }
  return all;
}

void FileBatch::DropOld() {
  for (Pending& file : pending_) {
    if (!file.Old.empty()) unlink(file.Old.c_str());
    file.Old.clear();
  }
}

void FileBatch::Discard() {
  DropOld();
  for (const Pending& file : pending_) {
    if (file.Descriptor >= 0) close(file.Descriptor);
    if (!file.Temporary.empty()) unlink(file.Temporary.c_str());
  }
  pending_.clear();
  synced_ = false;
  if (directoryDescriptor_ >= 0) close(std::exchange(directoryDescriptor_, -1));
}

bool FileBatch::Fail(std::string path, int error, bool replaced) {
  Discard();
  error_ = {std::move(path), error, replaced};
  return false;
}
