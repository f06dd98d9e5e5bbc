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
//   if (!users.Open(path)) { users.Problem() says why; return; }
//   ... then as any UserSource (userbase/user_source.h)

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/aligned_bytes.h"
#include "platform/dos_errors.h"
#include "userbase/read_only_file.h"
#include "userbase/synchronet_records.h"
#include "userbase/user_source.h"

class SynchronetUserBase final : public UserSource {
 public:
  SynchronetUserBase() = default;

  // Opens the case-blind path and reads the first record to tell the layout.
  // False, with the problem, for an empty path or a file that cannot be
  // opened, a file of neither layout, and a user.dat with the user.tab of an
  // upgraded board beside it. The sysop comes first when offered.
  bool Open(std::string_view path, bool offerSysop = false);

  // True at the end, or when a record cut short is left of a file that
  // changed meanwhile (the walk is made again), or once a problem stopped it.
  bool AtEnd() override {
    if (position_ == filled_ && !ended_) ReadBlock();
    return Failed() || position_ == filled_ ||
           (ended_ && filled_ - position_ < shape_.RecordSize && file_.ChangedSinceOpen());
  }

  // The next user. A record cut short by the end of the file, or one that
  // does not end its line as the layout does, stops the walk with a problem;
  // the entry is then not ranked.
  const UserEntry& Next() override;

  std::int32_t UsersRead() const override { return usersRead_; }
  bool NextIsLast() const override { return ended_ && filled_ - position_ <= shape_.RecordSize; }
  // After AtEnd: a file that changed under the walk is walked again from a
  // fresh open of its name; one that changes under each of
  // ReadOnlyFile::MostWalks walks is refused.
  bool BeganAgain() override;
  void Close() override;  // a failed close is a problem

  // The record's bytes alone, under the same lock as a block.
  UserLookUp UserNumbered(std::int32_t number) override;

  // Records of one read and one lock: few enough that the BBS, whose writer
  // waits while the range is locked, waits well under a millisecond; larger
  // blocks held longer and read no faster (bench-lock-wait).
  static constexpr std::size_t RecordsPerBlock = 256;

 private:
  void Start(bool offerSysop);
  void ReadBlock();
  // Bytes read from the offset under a shared lock of their range, into
  // `into`. A failure leaves a problem.
  std::size_t ReadLocked(off_t start, std::size_t length, unsigned char* into);
  void FailLocked(off_t held);
  bool RefuseStaleUserDat();
  std::string Called() const;
  void Refuse(std::string what, std::int16_t fault = DosError::ReadPastEnd,
              std::optional<std::int64_t> record = std::nullopt);
  void FailCall(int error, FileAction action = FileAction::Read);

  std::string path_;  // for messages
  ReadOnlyFile file_;
  bool offerSysop_ = false;  // kept for a walk that begins again
  std::uint64_t limit_ = 0;  // where the walk stops: the file's size when it was opened
  SynchronetShape shape_;
  AlignedBytes buffer_;
  std::size_t nextRecord_ = 0;  // the record the next block starts with
  std::size_t position_ = 0;
  std::size_t filled_ = 0;
  bool ended_ = false;  // the last read reached the end of the file
  std::int32_t usersRead_ = 0;
  UserEntry entry_;
};
