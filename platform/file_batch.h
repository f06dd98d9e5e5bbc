#pragma once

// Files that replace their older versions in one directory whole or not at
// all: each is written into a temporary file of its own there and put on the
// disk; only when every one of them is, are they renamed into place. A
// program showing one of the files meanwhile sees the old one or the new one,
// never half of one, and a batch that fails leaves every old file as it was.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct FileBatchError {
  std::string Path;  // the file or the directory it failed on
  int Errno = 0;
};

class FileBatch {
 public:
  explicit FileBatch(std::string directory) : directory_(std::move(directory)) {}
  FileBatch(const FileBatch&) = delete;
  FileBatch& operator=(const FileBatch&) = delete;
  ~FileBatch() { Discard(); }

  // Writes the bytes into a new temporary file in the directory, with the
  // mode a new file of the program's umask gets. False, with Error(), when it
  // cannot; nothing of that file is left behind.
  bool Add(std::string_view name, std::string_view bytes);

  // Renames every file into place and puts the directory on the disk. A
  // rename that fails (a full disk does not make one fail) leaves the files
  // before it renamed and removes the rest.
  bool Commit();

  // Removes the temporary files that were not renamed.
  void Discard();

  const FileBatchError& Error() const { return error_; }

 private:
  struct Pending {
    std::string Temporary;
    std::string Final;
  };

  bool Fail(std::string path, int error);

  std::string directory_;
  std::vector<Pending> pending_;
  FileBatchError error_;
};
