#pragma once

// The walk over a user file of fixed-size records: opened read-only, read
// front to back in large blocks, one user handed out at a time. The file is
// never written. The layout is the format's data; the entries handed out
// look the same whichever it is.
//
//   UserFileReader users(Telegard2UserFile);  // one block, about 130 KB (WWIV: 256 KB)
//   if (!users.Open(path)) { users.Problem() says why; return; }
//   ... then as any UserSource (userbase/user_source.h)
//
// A package whose layout is told by the file itself opens first and starts
// the walk once it knows (OpenFile, RefuseUnlessWhole, then Start).

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/aligned_bytes.h"
#include "userbase/fixed_record_format.h"
#include "userbase/fixed_record_formats.h"
#include "userbase/read_only_file.h"
#include "userbase/telegard_format.h"
#include "userbase/user_record.h"
#include "userbase/user_source.h"

class UserFileReader final : public UserSource {
 public:
  // Formats are constants of the whole run; the reader keeps a pointer.
  explicit UserFileReader(const UserFileFormat& format = TelegardUserFile);

  // Opens the case-blind path ("\" separates directories too) and starts the
  // walk, offering the sysop (the last leading record, user 1) when asked.
  // False, with the problem, for an empty path or a file that cannot be
  // opened (NotOpened), or one refused before the walk.
  bool Open(std::string_view dosPath, bool offerSysop = false);

  // Only opens: false, with errno, for an empty path or a file that cannot
  // be opened; no problem is kept.
  bool OpenFile(std::string_view dosPath);
  // False, with the problem, unless the file is made of whole records of
  // the format given at construction, at least its leading ones, and is no
  // database of another kind. Start does so for a format checked whole.
  bool RefuseUnlessWhole();
  // Walks the open file in this format: checks it as above where the format
  // asks for it, then passes the leading records (but for the sysop's when
  // the sysop is offered).
  void Start(const UserFileFormat& format, bool offerSysop = false);

  int Descriptor() const { return file_.Descriptor(); }  // for reads (pread) that leave the walk's place alone
  // Stops the walk with a problem its opener found (Mystic's layout untold).
  void StopWith(UserBaseProblem problem) { Fail(std::move(problem)); }

  // True when no byte is left, when a record cut short is left of a file
  // that changed meanwhile (the walk is made again), or once a problem has
  // stopped the walk. Reads ahead, so a read failure is found here.
  bool AtEnd() override {
    if (position_ == filled_ && !ended_) Fill();
    return Failed() || position_ == filled_ ||
           (ended_ && filled_ - position_ < format_->RecordSize && file_.ChangedSinceOpen());
  }

  // The next user; a record cut short by the end of the file stops the walk
  // with a problem, and the entry is then not ranked.
  // Inline, since it runs for every record of the file; one call decodes.
  const UserEntry& Next() override {
    const unsigned char* record = NextRecord();
    if (record == nullptr) {
      entry_.Ranked = false;
      return entry_;
    }
    ++entry_.UserNumber;
    ++usersRead_;
    decode_(*format_, record, entry_);
    return entry_;
  }

  std::int32_t UsersRead() const override { return usersRead_; }

  // After AtEnd: true when what is left is the next record at most (a whole
  // one or one cut short). May be false for the last whole record when the
  // file ends at a block boundary.
  bool NextIsLast() const override { return ended_ && filled_ - position_ <= format_->RecordSize; }

  // After AtEnd: a file that changed under the walk is walked again from a
  // fresh open of its name, which finds it as it is now; one that changes
  // under each of ReadOnlyFile::MostWalks walks is refused.
  bool BeganAgain() override;

  void Close() override;  // a failed close is a problem

  // One pread(2) at the record's offset, under the same lock as a block.
  UserLookUp UserNumbered(std::int32_t number) override;

  // Bytes of one read: as many whole records of the format as fit in 64
  // Telegard records. A format locked per block (WWIV) reads
  // LockedBlockRecords to a lock instead, which spreads the lock's cost over
  // more records while the BBS's writer still waits well under a
  // millisecond (bench-lock-wait).
  static constexpr std::size_t LockedBlockRecords = 256;
  static constexpr std::size_t BlockSize(const UserFileFormat& format) {
    if (format.LockedPerBlock) return std::min(LockedBlockRecords, BufferSize / format.RecordSize) * format.RecordSize;
    return UnlockedBlockSize / format.RecordSize * format.RecordSize;
  }

 private:
  // None once the walk has a problem.
  const unsigned char* NextRecord() {
    if (filled_ - position_ < format_->RecordSize && !RefillForRecord()) return nullptr;
    const unsigned char* record = buffer_.data() + position_;
    position_ += format_->RecordSize;
    return record;
  }
  bool RefillForRecord();  // false, with a problem, when the file ends inside the record
  void FailCutShort();
  void Fill();
  void ReadBlock();
  void FailBlock(const BlockRead& got);
  bool RefuseAnotherKind();
  std::optional<std::uint64_t> FileSize();  // none, with a problem, when fstat fails
  std::string Called() const;               // "the WWIV user base PATH"
  void Refuse(std::string what, std::int16_t fault = DosError::ReadPastEnd,
              std::optional<std::int64_t> record = std::nullopt);
  void FailCall(int error, FileAction action = FileAction::Read);

  static constexpr std::size_t UnlockedBlockSize = 64 * TelegardUserFile.RecordSize;
  static constexpr std::size_t BufferSize = 256 * 1024;
  static_assert(BufferSize >= MaxRecordSize && BufferSize >= UnlockedBlockSize,
                "a block holds at least one record of any format, and an unlocked block whole");

  const UserFileFormat* format_;
  UserEntryDecoder decode_;
  std::string path_;  // as given, for messages
  ReadOnlyFile file_;
  bool offerSysop_ = false;    // kept for a walk that begins again
  std::size_t blockSize_ = 0;  // whole records only
  std::size_t position_ = 0;
  std::size_t filled_ = 0;
  std::uint64_t readTo_ = 0;  // bytes of the file read so far
  std::uint64_t limit_ = 0;   // where the walk stops: the file's size when it was opened
  bool ended_ = false;
  std::int32_t usersRead_ = 0;
  UserEntry entry_;
  alignas(PageSize) std::array<unsigned char, BufferSize> buffer_{};
};
