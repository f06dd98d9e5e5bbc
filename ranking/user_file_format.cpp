#include "ranking/user_file_format.h"

#include <algorithm>
#include <cstring>

namespace {

std::int32_t ReadSigned(const unsigned char* record, FieldSpot spot) {
  const unsigned char* bytes = record + spot.Offset;
  if (spot.Width == 2) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8));
  }
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                                   static_cast<std::uint32_t>(bytes[2]) << 16 |
                                   static_cast<std::uint32_t>(bytes[3]) << 24);
}

// Sound formats put only 2-byte spots into 16-bit fields, so this never cuts.
std::int16_t ReadSigned16(const unsigned char* record, FieldSpot spot) {
  return static_cast<std::int16_t>(ReadSigned(record, spot));
}

void WriteSigned(std::span<unsigned char> record, FieldSpot spot, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  for (std::size_t index = 0; index < spot.Width; ++index) {
    record[spot.Offset + index] = static_cast<unsigned char>(bits >> (8 * index));
  }
}

}  // namespace

UserRecord ReadUserRecord(const UserFileFormat& format, const unsigned char* record) {
  UserRecord user;
  const unsigned char* name = record + format.NameOffset;
  const std::size_t length = std::min<std::size_t>(name[0], format.NameAreaSize - 1u);
  user.Name.Assign({reinterpret_cast<const char*>(name + 1), length});
  user.MessagesPosted = ReadSigned16(record, format.MessagesPosted);
  user.PrivateMailPosted = ReadSigned16(record, format.PrivateMailPosted);
  user.Uploads = ReadSigned16(record, format.Uploads);
  user.Downloads = ReadSigned16(record, format.Downloads);
  user.UploadK = ReadSigned(record, format.UploadK);
  user.DownloadK = ReadSigned(record, format.DownloadK);
  user.MinutesOnline = ReadSigned(record, format.MinutesOnline);
  user.Calls = ReadSigned16(record, format.Calls);
  return user;
}

bool IsDeletedUser(const UserFileFormat& format, const unsigned char* record) {
  const std::string_view mark = format.Deleted.Bytes;
  return std::memcmp(record + format.Deleted.Offset, mark.data(), mark.size()) == 0;
}

void WriteUserRecord(const UserFileFormat& format, std::string_view name, const UserRecord& counts,
                     std::span<unsigned char> record) {
  std::fill(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(format.RecordSize), 0);
  const std::size_t length = std::min<std::size_t>({name.size(), format.NameAreaSize - 1u, 255});
  record[format.NameOffset] = static_cast<unsigned char>(length);
  std::copy_n(name.begin(), length, record.begin() + format.NameOffset + 1);
  WriteSigned(record, format.MessagesPosted, counts.MessagesPosted);
  WriteSigned(record, format.PrivateMailPosted, counts.PrivateMailPosted);
  WriteSigned(record, format.Uploads, counts.Uploads);
  WriteSigned(record, format.Downloads, counts.Downloads);
  WriteSigned(record, format.UploadK, counts.UploadK);
  WriteSigned(record, format.DownloadK, counts.DownloadK);
  WriteSigned(record, format.MinutesOnline, counts.MinutesOnline);
  WriteSigned(record, format.Calls, counts.Calls);
}
