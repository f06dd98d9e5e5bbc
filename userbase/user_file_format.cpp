/*
 * Finds a fixed-record layout by its setting name and encodes one user into the bytes that
 * ReadUserRecord and IsDeletedUser decode from the same layout.
 */
#include "userbase/user_file_format.h"

#include <algorithm>
#include <array>

#include "platform/ascii_case.h"

namespace {

// Keeps only the low Width bytes, lowest first, so a value must fit them signed to survive
// ReadField: -2 in two bytes becomes FE FF.
void WriteSigned(std::span<unsigned char> record, FieldSpot spot, std::int64_t value) {
  const auto bits = static_cast<std::uint64_t>(value);
  for (std::size_t index = 0; index < spot.Width; ++index) {
    record[spot.Offset + index] = static_cast<unsigned char>(bits >> (8 * index));
  }
}

constexpr std::array<const UserFileFormat*, 2> FixedRecordFormats{&TelegardUserFile, &Telegard2UserFile};

}  // namespace

const UserFileFormat* UserFileFormatNamed(std::string_view name) {
  for (const UserFileFormat* format : FixedRecordFormats) {
    if (SameIgnoringAsciiCase(name, format->SettingName)) return format;
  }
  return nullptr;
}

void WriteUserRecord(const UserFileFormat& format, std::string_view name, const UserRecord& counts,
                     std::span<unsigned char> record, bool flaggedDeleted) {
  // The span must hold at least RecordSize bytes; any beyond that stay untouched.
  std::fill(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(format.RecordSize), 0);
  // The length has to fit its single byte too: a 418-byte area stops at 255 characters, a 37-byte
  // one at 36.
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
  // Without a flag byte, flaggedDeleted has no effect and only the bytes of the deleted mark
  // count.
  if (format.DeletedFlag) record[*format.DeletedFlag] = flaggedDeleted ? 1 : 0;
}
