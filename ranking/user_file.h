#pragma once

// The walk over the BBS user file: opened read-only, read front to back in
// large blocks, one user handed out at a time. The file is never written.
// The layout is the format's data (ranking/user_file_setting.h picks it); the
// entries handed out look the same whichever it is.
//
//   UserFileReader users(UserFileFormatFromEnvironment());  // one block, about 130 KB
//   if (!users.Open(Config.UserFilePath)) { report it; return; }
//   while (!users.AtEnd()) {
//     ... users.UsersRead() + 1 is the number of the user about to be read,
//     ... users.NextIsLast() whether another can follow
//     const UserFileEntry& user = users.Next();
//     if (!user.Deleted) OfferUser(user.Record);
//   }
//   users.Close();

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ranking/user_file_format.h"
#include "ranking/user_record.h"

struct UserFileEntry {
  std::int32_t UserNumber = 0;  // 1 for the first record after the leading ones
  bool Deleted = false;         // takes part in no list
  UserRecord Record;
};

class UserFileReader {
 public:
  // Formats are constants of the whole run; the reader keeps a reference.
  explicit UserFileReader(const UserFileFormat& format = TelegardUserFile);
  UserFileReader(const UserFileReader&) = delete;
  UserFileReader& operator=(const UserFileReader&) = delete;
  ~UserFileReader();

  // Opens the case-blind path ("\" separates directories too) and passes the
  // leading records. False, with errno, for an empty path or a file that
  // cannot be opened; a file too short for the leading records is fault 100.
  bool Open(std::string_view dosPath);

  // True when no byte is left. Reads ahead, so a read failure is a fault here.
  bool AtEnd() {
    if (position_ == filled_ && !ended_) Fill();
    return position_ == filled_;
  }

  // The next user; a record cut short by the end of the file is fault 100.
  // Inline with the decoding, since it runs for every record of the file.
  const UserFileEntry& Next() {
    const unsigned char* record = NextRecord();
    ++entry_.UserNumber;
    entry_.Deleted = IsDeletedUser(format_, record);
    ReadUserRecord(format_, record, entry_.Record);
    return entry_;
  }

  std::int32_t UsersRead() const { return entry_.UserNumber; }

  // After AtEnd: true when what is left is the next record at most (a whole
  // one or one cut short). May be false for the last whole record when the
  // file ends at a block boundary.
  bool NextIsLast() const { return ended_ && filled_ - position_ <= format_.RecordSize; }

  void Close();  // a failed close is a fault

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
  void Fill();

  static constexpr std::size_t BufferSize = 64 * TelegardUserFile.RecordSize;
  static_assert(BufferSize >= MaxRecordSize, "a block holds at least one record of any format");

  const UserFileFormat& format_;
  int descriptor_ = -1;
  std::size_t blockSize_ = 0;  // whole records only
  std::size_t position_ = 0;
  std::size_t filled_ = 0;
  bool ended_ = false;
  UserFileEntry entry_;
  std::array<unsigned char, BufferSize> buffer_{};
};
