#pragma once

// Synchronet's own user base, read beside the running BBS: data/user/user.tab
// of 3.20 and later, or the user.dat of 3.19 and before, told apart by the
// first record. The file is opened read-only and read front to back, a
// block of records to a pread(2), each under a shared lock of the bytes
// read, as Synchronet's own readers take it: the BBS writes a record under
// an exclusive lock of its bytes, so no record is read half written, and no
// lock is held past one read. Record 0 is the sysop, user 1, handed out
// only when asked.
//
//   SynchronetUserBase users;
//   if (!users.Open(path)) { report it; return; }
//   ... then as any UserSource (userbase/user_source.h)

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "userbase/synchronet_records.h"
#include "userbase/user_source.h"

class SynchronetUserBase final : public UserSource {
 public:
  SynchronetUserBase() = default;
  ~SynchronetUserBase() override;

  // Opens the case-blind path and reads the first record to tell the layout.
  // False, with errno, for an empty path or a file that cannot be opened. A
  // file of neither layout, and a user.dat with the user.tab of an upgraded
  // board beside it, end through FailUserBase. The sysop comes first when
  // offered.
  bool Open(std::string_view path, bool offerSysop = false);

  bool AtEnd() override {
    if (position_ == filled_ && !ended_) ReadBlock();
    return position_ == filled_;
  }

  // The next user. A record cut short by the end of the file, or one that
  // does not end its line as the layout does, ends through FailUserBase.
  const UserEntry& Next() override;

  std::int32_t UsersRead() const override { return usersRead_; }
  bool NextIsLast() const override { return ended_ && filled_ - position_ <= shape_.RecordSize; }
  void Close() override;  // a failed close is a fault

  // The record's bytes alone, under the same lock as a block.
  UserLookUp UserNumbered(std::int32_t number) override;

  // Records of one read and one lock: few enough that the BBS, whose writer
  // waits while the range is locked, waits well under a millisecond; larger
  // blocks held longer and read no faster (bench-lock-wait).
  static constexpr std::size_t RecordsPerBlock = 256;
  // How long a block locked by the BBS is waited for before the walk gives up.
  static constexpr std::chrono::milliseconds LockWait{2000};

 private:
  void ReadBlock();
  // Bytes read from the offset under a shared lock of their range.
  std::size_t ReadLocked(off_t start, std::size_t length, unsigned char* into);
  void LockForReading(off_t start, std::size_t length);
  [[noreturn]] void FailLocked(off_t start, std::size_t length);
  void RefuseStaleUserDat() const;
  std::string Called() const;

  std::string path_;  // for messages
  int descriptor_ = -1;
  SynchronetShape shape_;
  std::vector<unsigned char> buffer_;
  std::size_t nextRecord_ = 0;  // the record the next block starts with
  std::size_t position_ = 0;
  std::size_t filled_ = 0;
  bool ended_ = false;  // the last read reached the end of the file
  bool offerSysop_ = false;
  std::int32_t usersRead_ = 0;
  UserEntry entry_;
};
