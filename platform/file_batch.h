#pragma once

// Files that replace their older versions in one directory whole or not at
// all: each is written into a temporary file of its own there; only when
// every one of them is written and on the disk are they renamed into place.
// A program showing one of the files meanwhile sees the old one or the new
// one, never half of one, and a batch that fails leaves every old file as it
// was.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct FileBatchError {
  std::string Path;  // the file or the directory it failed on
  int Errno = 0;
  bool Replaced = false;  // some files of the batch had been renamed into place
};

class FileBatch {
 public:
  explicit FileBatch(std::string directory) : directory_(std::move(directory)) {}
  FileBatch(const FileBatch&) = delete;
  FileBatch& operator=(const FileBatch&) = delete;
  ~FileBatch() { Discard(); }

  // Writes the bytes into a new temporary file in the directory, with the
  // mode a new file of the program's umask gets. False, with Error(), when it
  // cannot; the batch is then given up.
  bool Add(std::string_view name, std::string_view bytes);

  // Puts every file on the disk, then renames them into place and puts the
  // directory on the disk. A file that cannot be put on the disk gives the
  // batch up before anything is renamed; a rename that fails (a full disk
  // does not make one fail) leaves the files before it renamed and removes
  // the rest.
  bool Commit();

  // Removes the temporary files that were not renamed.
  void Discard();

  const FileBatchError& Error() const { return error_; }

 private:
  struct Pending {
    std::string Temporary;
    std::string Final;
    int Descriptor = -1;
  };

  bool Fail(std::string path, int error, bool replaced = false);

  std::string directory_;
  std::vector<Pending> pending_;
  FileBatchError error_;
};
