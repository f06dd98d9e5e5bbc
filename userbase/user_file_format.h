#pragma once

// The record layout of a user file, as data: where each field sits and how a
// deleted user is marked. The walk over the file and the generator of sample
// files both read the one description, so they agree by construction.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "userbase/user_record.h"

// A little-endian two's-complement number of 2 or 4 bytes.
struct FieldSpot {
  std::uint16_t Offset = 0;
  std::uint8_t Width = 0;
};

// A user is deleted when the record holds these bytes at this offset.
struct DeletedMark {
  std::uint16_t Offset = 0;
  std::string_view Bytes;
};

struct UserFileFormat {
  std::string_view SettingName;  // how the sysop names it in VALDREK_USERFILE
  std::string_view Package;      // the BBS package, for messages; empty for the door's own Telegard file
  std::size_t RecordSize = 0;
  std::size_t LeadingRecords = 0;      // records before the first user ranked
  std::int32_t FirstRecordNumber = 0;  // the BBS's user number of record 0
  std::uint16_t NameOffset = 0;        // a length byte, then the characters
  std::uint16_t NameAreaSize = 0;      // length byte included
  FieldSpot MessagesPosted;
  FieldSpot PrivateMailPosted;
  FieldSpot Uploads;
  FieldSpot Downloads;
  FieldSpot UploadK;
  FieldSpot DownloadK;
  FieldSpot MinutesOnline;
  FieldSpot Calls;
  DeletedMark Deleted;
  // Where the format has one: a byte that is not zero for a deleted user,
  // whatever the record's name.
  std::optional<std::uint16_t> DeletedFlag;
  MeasuresKept Kept = MeasuresKept::All();
};

// Telegard's USER.LST: record 0 is the new-user template, record 1 the sysop.
// The deleted mark is the whole name "PURGED USER", length byte included, so
// a longer name that merely starts with it is an ordinary user.
inline constexpr UserFileFormat TelegardUserFile{
    .SettingName = "2089",
    .Package = "",
    .RecordSize = 2089,
    .LeadingRecords = 2,
    .NameOffset = 0,
    .NameAreaSize = 418,
    .MessagesPosted = {418, 2},
    .PrivateMailPosted = {420, 2},
    .Uploads = {2008, 2},
    .Downloads = {2010, 2},
    .UploadK = {2012, 4},
    .DownloadK = {2016, 4},
    .MinutesOnline = {2055, 4},
    .Calls = {2059, 2},
    .Deleted = {0, "\x0BPURGED USER"},
    .DeletedFlag = std::nullopt,
};

// Telegard 1.7 to 2.5 (Turbo Pascal packing): record 0 a copy of the sysop's
// record as a template, record 1 the sysop. Deleted users keep their names
// and are marked by a flag; tools that mark purges by the name are honoured
// too, so their files rank the same.
inline constexpr UserFileFormat Telegard2UserFile{
    .SettingName = "tg2",
    .Package = "",
    .RecordSize = 893,
    .LeadingRecords = 2,
    .NameOffset = 0,
    .NameAreaSize = 37,
    .MessagesPosted = {763, 2},
    .PrivateMailPosted = {765, 2},
    .Uploads = {755, 2},
    .Downloads = {757, 2},
    .UploadK = {743, 4},
    .DownloadK = {749, 4},
    .MinutesOnline = {737, 4},
    .Calls = {759, 2},
    .Deleted = {0, "\x0BPURGED USER"},
    .DeletedFlag = 366,
};

// Offsets are 16-bit, so no field could lie beyond this.
inline constexpr std::size_t MaxRecordSize = 65535;

// A description the walk can rely on: every field inside the record and no
// wider than the field it fills, so that no value is ever cut.
consteval bool IsSoundFormat(const UserFileFormat& format) {
  const auto fits = [&](FieldSpot spot, std::size_t fieldSize) {
    return (spot.Width == 2 || spot.Width == 4) && spot.Width <= fieldSize &&
           spot.Offset + spot.Width <= format.RecordSize;
  };
  return format.RecordSize > 0 && format.RecordSize <= MaxRecordSize && format.NameAreaSize >= 1 &&
         format.NameOffset + format.NameAreaSize <= format.RecordSize && fits(format.MessagesPosted, 2) &&
         fits(format.PrivateMailPosted, 2) && fits(format.Uploads, 2) && fits(format.Downloads, 2) &&
         fits(format.UploadK, 4) && fits(format.DownloadK, 4) && fits(format.MinutesOnline, 4) &&
         fits(format.Calls, 2) && !format.Deleted.Bytes.empty() &&
         format.Deleted.Offset + format.Deleted.Bytes.size() <= format.RecordSize &&
         (!format.DeletedFlag || *format.DeletedFlag < format.RecordSize);
}
static_assert(IsSoundFormat(TelegardUserFile));
static_assert(IsSoundFormat(Telegard2UserFile));

// The field's number, widened with its sign.
inline std::int32_t ReadField(const unsigned char* record, FieldSpot spot) {
  const unsigned char* bytes = record + spot.Offset;
  if (spot.Width == 2) return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8));
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                                   static_cast<std::uint32_t>(bytes[2]) << 16 |
                                   static_cast<std::uint32_t>(bytes[3]) << 24);
}

// Inline, since the walk runs them for every record of the file. The
// record's bytes are format.RecordSize long.
inline void ReadUserRecord(const UserFileFormat& format, const unsigned char* record, UserRecord& user) {
  const unsigned char* name = record + format.NameOffset;
  const std::size_t length = std::min<std::size_t>(name[0], format.NameAreaSize - 1u);
  user.Name.Assign({reinterpret_cast<const char*>(name + 1), length});
  user.MessagesPosted = ReadField(record, format.MessagesPosted);
  user.PrivateMailPosted = ReadField(record, format.PrivateMailPosted);
  user.Uploads = ReadField(record, format.Uploads);
  user.Downloads = ReadField(record, format.Downloads);
  user.UploadK = ReadField(record, format.UploadK);
  user.DownloadK = ReadField(record, format.DownloadK);
  user.MinutesOnline = ReadField(record, format.MinutesOnline);
  user.Calls = ReadField(record, format.Calls);
}

inline bool IsDeletedUser(const UserFileFormat& format, const unsigned char* record) {
  if (format.DeletedFlag && record[*format.DeletedFlag] != 0) return true;
  const std::string_view mark = format.Deleted.Bytes;
  const unsigned char* bytes = record + format.Deleted.Offset;
  // Most names differ already in their length byte, most of the rest in
  // their first character: a plain loop, no call to memcmp.
  for (std::size_t index = 0; index < mark.size(); ++index) {
    if (bytes[index] != static_cast<unsigned char>(mark[index])) return false;
  }
  return true;
}

// The fixed-record format whose setting name this is, compared without
// regard to case; none for a name no such format has.
const UserFileFormat* UserFileFormatNamed(std::string_view name);

// Fills a whole record: zeros, the name (cut to what its area holds), the
// counts of the user and, where the format has the flag, whether the user is
// flagged as deleted. The name comes apart from the counts because a file's
// names may be longer than the 36 characters a UserRecord keeps.
void WriteUserRecord(const UserFileFormat& format, std::string_view name, const UserRecord& counts,
                     std::span<unsigned char> record, bool flaggedDeleted = false);
