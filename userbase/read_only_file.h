#pragma once

// The one way a record reader reads a BBS's file: opened read-only by the
// DOS path rules, every call made again after EINTR or EAGAIN (one bound,
// platform/retry.h), each block read under the package's shared lock,
// taken through the one lock wait (platform/lock_wait.h), and a file that
// changes under the walk walked again from a fresh open of its name, a
// bounded number of times. Under a whole-file lock, another process that
// opens the file (to wait for its own lock) is let in before the next block
// is locked.
//
//   ReadOnlyFile file;
//   if (!file.Open(path)) { errno says why }
//   BlockRead got = file.ReadAt(offset, buffer, length, BlockLock::WholeFile);
//   ... at the walk's end: if (file.EndWalk() == ReadOnlyFile::WalkEnd::Again) walk again

#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "userbase/access_watch.h"

// The package's lock around one block's read.
enum class BlockLock {
  None,       // Telegard, Mystic: the BBS takes none
  WholeFile,  // WWIV: flock(2), shared
  Range,      // Synchronet: a shared open file description lock of the bytes read
};

struct BlockRead {
  enum class End { Read, CallFailed, LockFailed, LockedPastWait, Stopped };
  End Ended = End::Read;
  std::size_t Bytes = 0;        // read, all of the length but at the file's end
  int Error = 0;                // errno, for CallFailed and LockFailed (a lock held is neither)
  std::optional<off_t> HeldAt;  // where another holds a range past the wait, when it can be told
};

class ReadOnlyFile {
 public:
  // Walks of one file by its name in one ranking, the first included.
  static constexpr int MostWalks = 3;
  // flock lets each block's shared lock past a request for an exclusive
  // one that waits, so under a whole-file lock the door looks this often
  // for an open of the file by another process (WWIV opens it for each
  // access), and then waits for it to close the file, so long at most,
  // before it locks again (bench-lock-wait).
  static constexpr std::chrono::microseconds LookForOpensEvery{100};
  static constexpr std::chrono::microseconds LetAccessInWithin{500};

  ReadOnlyFile() = default;
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  ~ReadOnlyFile();

  // The case-blind path ("\" separates directories too); false, with errno,
  // for an empty path, a directory or a file that cannot be opened. The
  // walks are counted from one again.
  bool Open(std::string_view dosPath);
  int Descriptor() const { return descriptor_; }
  // The file as it was when opened.
  const struct stat& Opened() const { return opened_; }

  // Up to length bytes at the offset, under the lock for this block only.
  BlockRead ReadAt(off_t offset, unsigned char* buffer, std::size_t length, BlockLock lock);

  // The size now; none, with errno, when fstat fails.
  std::optional<std::uint64_t> Size() const;

  // The file's size or times are not those it had when it was opened; one
  // replaced by a rename is changed too (its link count, and so its change
  // time, moved).
  bool ChangedSinceOpen() const;

  // At a walk's end: it stands (the file is as it was opened, or gone
  // since: what was read stands); or the name is opened afresh to walk
  // again; or the file changed under every walk allowed.
  enum class WalkEnd { Stands, Again, ChangedUnderEach };
  WalkEnd EndWalk();
  // The refusal's line for the last: "the ... user base PATH: changed under each of 3 walks".
  static std::string ChangedUnderEachWalk(const std::string& called);

  // 0, or the errno of a close that failed.
  int Close();

 private:
  bool LockRange(off_t offset, std::size_t length, BlockRead& got);
  bool LockWhole(BlockRead& got);
  void Unlock(off_t offset, std::size_t length, BlockLock lock, BlockRead& got);
  bool OpenedByAnother();

  std::string path_;
  int descriptor_ = -1;
  struct stat opened_ {};
  int walks_ = 1;
  AccessWatch watch_;
  bool watching_ = false;  // the watch starts with the first block under a whole-file lock
  std::chrono::steady_clock::time_point nextLook_{};
};
