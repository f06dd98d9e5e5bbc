/*
 * Builds one user record in the byte layout a format describes. The record is zeroed first, then
 * the name and the counts are written at the format's offsets, so bytes no field covers stay zero.
 */
#include "ranking/user_file_format.h"

#include <algorithm>

namespace {

// Lowest byte first: 300 in a field of width 2 becomes 44, 1. Higher bytes that do not fit are
// dropped, and a width above 4 would shift past the 32 bits.
void WriteSigned(std::span<unsigned char> record, FieldSpot spot, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  for (std::size_t index = 0; index < spot.Width; ++index) {
    record[spot.Offset + index] = static_cast<unsigned char>(bits >> (8 * index));
  }
}

}  // namespace

void WriteUserRecord(const UserFileFormat& format, std::string_view name, const UserRecord& counts,
                     std::span<unsigned char> record, bool flaggedDeleted) {
  std::fill(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(format.RecordSize), 0);
  // The name is stored behind a length byte, which takes one byte of the area and can count to 255
  // at most.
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
  if (format.DeletedFlag) record[*format.DeletedFlag] = flaggedDeleted ? 1 : 0;
}
