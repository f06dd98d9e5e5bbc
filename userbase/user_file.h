#pragma once

// The walk over a user file of fixed-size records: opened read-only, read
// front to back in large blocks, one user handed out at a time. The file is
// never written. The layout is the format's data; the entries handed out
// look the same whichever it is.
//
//   UserFileReader users(Telegard2UserFile);  // one block, about 130 KB
//   if (!users.Open(path)) { report it; return; }
//   ... then as any UserSource (userbase/user_source.h)
//
// A package whose layout is told by the file itself opens first and starts
// the walk once it knows (OpenFile, RefuseUnlessWhole, then Start).

#include <sys/stat.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "userbase/user_file_format.h"
#include "userbase/user_record.h"
#include "userbase/user_source.h"

class UserFileReader final : public UserSource {
 public:
  // Formats are constants of the whole run; the reader keeps a pointer.
  explicit UserFileReader(const UserFileFormat& format = TelegardUserFile);
  ~UserFileReader() override;

  // Opens the case-blind path ("\" separates directories too) and starts the
  // walk, offering the sysop (the last leading record, user 1) when asked.
  // False, with errno, for an empty path or a file that cannot be opened; a
  // file too short for the leading records is fault 100.
  bool Open(std::string_view dosPath, bool offerSysop = false) {
    return OpenFile(dosPath) && (Start(*format_, offerSysop), true);
  }

  // Only opens: false, with errno, as for Open.
  bool OpenFile(std::string_view dosPath);
  // Ends through FailUserBase unless the file is made of whole records of
  // the format given at construction, at least its leading ones, and is no
  // database of another kind. Start does so for a format checked whole.
  void RefuseUnlessWhole();
  // Walks the open file in this format: checks it as above where the format
  // asks for it, then passes the leading records (but for the sysop's when
  // the sysop is offered).
  void Start(const UserFileFormat& format, bool offerSysop = false);

  int Descriptor() const { return descriptor_; }  // for reads (pread) that leave the walk's place alone

  // True when no byte is left, or when a record cut short is left of a
  // file that changed meanwhile (the walk is made again). Reads ahead, so a
  // read failure is a fault here.
  bool AtEnd() override {
    if (position_ == filled_ && !ended_) Fill();
    return position_ == filled_ || (ended_ && filled_ - position_ < format_->RecordSize && ChangedSinceOpen());
  }

  // The next user; a record cut short by the end of the file is fault 100.
  // Inline, since it runs for every record of the file; one call decodes.
  const UserEntry& Next() override {
    const unsigned char* record = NextRecord();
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
  // under each of MostWalks walks is a fault.
  bool BeganAgain() override;
  static constexpr int MostWalks = 3;

  void Close() override;  // a failed close is a fault

  // One pread(2) at the record's offset, under the same lock as a block.
  UserLookUp UserNumbered(std::int32_t number) override;

  // Bytes of one read(2): as many whole records of the format as fit.
  static constexpr std::size_t BlockSize(const UserFileFormat& format) {
    return BufferSize / format.RecordSize * format.RecordSize;
  }

 private:
  const unsigned char* NextRecord() {
    if (filled_ - position_ < format_->RecordSize) RefillForRecord();
    const unsigned char* record = buffer_.data() + position_;
    position_ += format_->RecordSize;
    return record;
  }
  void RefillForRecord();  // fault 100 when the file ends inside the record
  [[noreturn]] void FailCutShort();
  void Fill();
  void ReadBlock();
  void LockForBlock();
  // The file's size or its times are not those it had when it was opened;
  // one replaced by a rename is changed too (its link count, and so its
  // change time, moved). Never for a format checked whole (Mystic, WWIV):
  // their walk tells a change that matters by its own end checks.
  bool ChangedSinceOpen() const;
  void CheckTheEnd();
  void RefuseAnotherKind();
  std::uint64_t FileSize() const;  // a failed fstat is a fault
  std::string Called() const;      // "the WWIV user base PATH"

  static constexpr std::size_t BufferSize = 64 * TelegardUserFile.RecordSize;
  static_assert(BufferSize >= MaxRecordSize, "a block holds at least one record of any format");
  static constexpr std::uint64_t Unbounded = std::numeric_limits<std::uint64_t>::max();

  const UserFileFormat* format_;
  UserEntryDecoder decode_;
  std::string path_;  // as given, for messages
  int descriptor_ = -1;
  struct stat opened_ {};      // the file as it was opened
  int walks_ = 1;              // of the file by its name, in this ranking
  bool offerSysop_ = false;    // kept for a walk that begins again
  std::size_t blockSize_ = 0;  // whole records only
  std::size_t position_ = 0;
  std::size_t filled_ = 0;
  std::uint64_t readTo_ = 0;         // bytes of the file read so far
  std::uint64_t limit_ = Unbounded;  // where the walk stops: a checked file's size when it was opened
  bool ended_ = false;
  std::int32_t usersRead_ = 0;
  UserEntry entry_;
  std::array<unsigned char, BufferSize> buffer_{};
};
