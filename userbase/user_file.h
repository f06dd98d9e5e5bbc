#pragma once

// The walk over a user file of fixed-size records: opened read-only, read
// front to back in large blocks, one user handed out at a time. The file is
// never written. The layout is the format's data; the entries handed out
// look the same whichever it is.
//
//   UserFileReader users(Telegard2UserFile);  // one block, about 130 KB
//   if (!users.Open(path)) { report it; return; }
//   ... then as any UserSource (userbase/user_source.h)

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "userbase/user_file_format.h"
#include "userbase/user_record.h"
#include "userbase/user_source.h"

class UserFileReader final : public UserSource {
 public:
  // Formats are constants of the whole run; the reader keeps a reference.
  explicit UserFileReader(const UserFileFormat& format = TelegardUserFile);
  ~UserFileReader() override;

  // Opens the case-blind path ("\" separates directories too) and passes the
  // leading records, but for the sysop's when it is to be offered (the last
  // of them, user 1). False, with errno, for an empty path or a file that
  // cannot be opened; a file too short for the leading records is fault 100.
  bool Open(std::string_view dosPath, bool offerSysop = false);

  // True when no byte is left. Reads ahead, so a read failure is a fault here.
  bool AtEnd() override {
    if (position_ == filled_ && !ended_) Fill();
    return position_ == filled_;
  }

  // The next user; a record cut short by the end of the file is fault 100.
  // Inline with the decoding, since it runs for every record of the file.
  const UserEntry& Next() override {
    const unsigned char* record = NextRecord();
    ++entry_.UserNumber;
    ++usersRead_;
    entry_.Ranked = !IsDeletedUser(format_, record);
    ReadUserRecord(format_, record, entry_.Record);
    return entry_;
  }

  std::int32_t UsersRead() const override { return usersRead_; }

  // After AtEnd: true when what is left is the next record at most (a whole
  // one or one cut short). May be false for the last whole record when the
  // file ends at a block boundary.
  bool NextIsLast() const override { return ended_ && filled_ - position_ <= format_.RecordSize; }

  void Close() override;  // a failed close is a fault

  // Bytes of one read(2): as many whole records of the format as fit.
  static constexpr std::size_t BlockSize(const UserFileFormat& format) {
    return BufferSize / format.RecordSize * format.RecordSize;
  }

 private:
  const unsigned char* NextRecord() {
    if (filled_ - position_ < format_.RecordSize) RefillForRecord();
    const unsigned char* record = buffer_.data() + position_;
    position_ += format_.RecordSize;
    return record;
  }
  void RefillForRecord();  // fault 100 when the file ends inside the record
  [[noreturn]] void FailCutShort();
  void Fill();

  static constexpr std::size_t BufferSize = 64 * TelegardUserFile.RecordSize;
  static_assert(BufferSize >= MaxRecordSize, "a block holds at least one record of any format");

  const UserFileFormat& format_;
  std::string path_;  // for messages
  int descriptor_ = -1;
  std::size_t blockSize_ = 0;  // whole records only
  std::size_t position_ = 0;
  std::size_t filled_ = 0;
  bool ended_ = false;
  std::int32_t usersRead_ = 0;
  UserEntry entry_;
  std::array<unsigned char, BufferSize> buffer_{};
};
