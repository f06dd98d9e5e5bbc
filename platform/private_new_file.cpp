/*
 * Builds a file beside its final name and moves it there without overwriting. Create opens it,
 * Sync flushes and closes it, and PutInPlace renames it. They share the descriptor, the temporary
 * name and the placed flag, from which Remove tells what is left to clear up.
 */
#include "platform/private_new_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>

#include "platform/files.h"
#include "platform/retry.h"

namespace {

// Names left by runs that were killed are passed over.
constexpr int NameTries = 100;

// renameat2's RENAME_NOREPLACE, or where the file system has no such rename
// (EINVAL), a link(2) that fails as well when the name is taken.
int RenameNoReplace(const std::string& from, const std::string& to) {
  if (Retried([&] { return renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE); }) == 0) return 0;
  if (errno != EINVAL) return -1;
  if (Retried([&] { return link(from.c_str(), to.c_str()); }) != 0) return -1;
  // Both names lead to the same file after link, so dropping the old one loses no data.
  unlink(from.c_str());
  return 0;
}

bool SyncFolder(const std::string& folder) {
  const int descriptor = Retried([&] { return open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (descriptor < 0) return false;
  const bool synced = Retried([&] { return fsync(descriptor); }) == 0;
  const int error = errno;
  close(descriptor);
  errno = error;
  return synced;
}

}  // namespace

PrivateNewFile::PrivateNewFile(std::string final, std::initializer_list<const char*> companions)
    : final_(std::move(final)), companions_(companions.begin(), companions.end()) {}

bool PrivateNewFile::Create() {
  const mode_t mode = NewFileMode();
  for (int attempt = 0; attempt < NameTries; ++attempt) {
    // For "a.db" in process 42 the first try is "a.db.new-42-0".
    const std::string name = final_ + ".new-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
    descriptor_ = Retried([&] { return open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode); });
    if (descriptor_ >= 0) {
      temporary_ = name;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

bool PrivateNewFile::Sync() {
  const bool synced = Retried([&] { return fsync(descriptor_); }) == 0;
  const int error = errno;
  // Forgotten before the close, so that Remove cannot close a number that may since belong to
  // another file.
  const int descriptor = std::exchange(descriptor_, -1);
  if (close(descriptor) != 0 || !synced) {
    // When both calls fail, the fsync's error is the one reported.
    if (!synced) errno = error;
    return false;
  }
  return true;
}

PrivateNewFile::Placed PrivateNewFile::PutInPlace() {
  if (RenameNoReplace(temporary_, final_) != 0) {
    const int error = errno;
    Remove();
    errno = error;
    return error == EEXIST ? Placed::Taken : Placed::Failed;
  }
  // Set before Remove, which then leaves the file alone and deletes just the companions.
  placed_ = true;
  Remove();
  return SyncFolder(FolderOf(final_)) ? Placed::Done : Placed::Failed;
}

void PrivateNewFile::Remove() {
  if (descriptor_ >= 0) close(std::exchange(descriptor_, -1));
  if (temporary_.empty()) return;
  if (!placed_) unlink(temporary_.c_str());
  for (const std::string& companion : companions_) unlink((temporary_ + companion).c_str());
  // An empty name makes a later call, such as the destructor's, return early.
  temporary_.clear();
}
