#pragma once

// Files that replace their older versions in one directory whole or not at
// all: each is written into a temporary file of its own there; only when
// every one of them is written and on the disk are they renamed into place.
// A program showing one of the files meanwhile sees the old one or the new
// one, never half of one, and a batch that fails leaves every old file as it
// was.
//
// Two batches into one directory (two nodes' nightly events, an event and
// cron) never mix: from its first file to its last rename a batch holds an
// exclusive flock(2) on the directory, and a second batch waits for it,
// for as long as it takes. A file system that cannot lock a directory goes
// unlocked.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct FileBatchError {
  std::string Path;  // the file or the directory it failed on
  int Errno = 0;
  bool Replaced = false;  // some files of the batch are in place: no old one could be put back, or all are new
};

class FileBatch {
 public:
  explicit FileBatch(std::string directory) : directory_(std::move(directory)) {}
  FileBatch(const FileBatch&) = delete;
  FileBatch& operator=(const FileBatch&) = delete;
  ~FileBatch() { Discard(); }

  // Writes the bytes into a new temporary file in the directory, with the
  // mode a new file of the program's umask gets; the first file waits for
  // the directory's lock. False, with Error(), when it cannot; the batch is
  // then given up.
  bool Add(std::string_view name, std::string_view bytes);

  // Puts every file on the disk; nothing is renamed yet. A file that cannot
  // be put on the disk gives the batch up.
  bool Sync();

  // Syncs the files when Sync has not, renames them into place and puts the
  // directory on the disk. A rename that fails (a full disk does not make
  // one fail) puts back the old files of those renamed before it, and
  // removes the rest: every old file is as it was (unless the file system
  // has no hard links, or the putting back fails too: then Replaced).
  bool Commit();

  // Removes the temporary files that were not renamed and lets the lock go.
  void Discard();

  const FileBatchError& Error() const { return error_; }

 private:
  struct Pending {
    std::string Temporary;
    std::string Final;
    int Descriptor = -1;
    std::string Old;     // a second name of the file it replaces, while the batch goes in
    bool Fresh = false;  // no file of its name was there
  };

  bool Lock();
  void KeepOld(Pending& file);
  bool PutBackOld(std::size_t failed);
  void DropOld();
  bool Fail(std::string path, int error, bool replaced = false);

  std::string directory_;
  int directoryDescriptor_ = -1;  // holds the lock
  bool synced_ = false;
  std::vector<Pending> pending_;
  FileBatchError error_;
};
