#pragma once

// A new file made whole under a private name beside the name it is for, and
// put in place only if no file of that name has appeared meanwhile: nobody
// sees it half made, and of two runs making it at once one keeps its own and
// the other learns that the file is there. What is not put in place is
// removed, together with the companions a library kept beside it (an
// SQLite journal), so that a run that fails leaves nothing.
//
//   PrivateNewFile file(path, {"-journal", "-wal"});
//   if (!file.Create()) ... errno
//   write into file.Path(), then:
//   if (!file.Sync()) ... errno
//   switch (file.PutInPlace()) { ... }

#include <initializer_list>
#include <string>
#include <vector>

class PrivateNewFile {
 public:
  PrivateNewFile(std::string final, std::initializer_list<const char*> companions);
  PrivateNewFile(const PrivateNewFile&) = delete;
  PrivateNewFile& operator=(const PrivateNewFile&) = delete;
  ~PrivateNewFile() { Remove(); }

  // Makes the empty file, with the mode a new file of the program's umask
  // gets, under a name of this process's own. False with errno set.
  bool Create();
  const std::string& Path() const { return temporary_; }

  // Puts its bytes on the disk. False with errno set.
  bool Sync();

  enum class Placed { Done, Taken, Failed };
  // Gives the file its final name unless a file has it already (Taken: this
  // one is removed), then syncs the folder so that the name survives a
  // crash. Failed with errno set: the file may or may not be in place.
  Placed PutInPlace();

  // Removes the file, unless in place, and its companions.
  void Remove();

 private:
  std::string final_;
  std::vector<std::string> companions_;
  std::string temporary_;
  int descriptor_ = -1;
  bool placed_ = false;
};
