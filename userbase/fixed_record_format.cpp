/*
 * Converts between the bytes of a record's fields and 64-bit numbers, for the types too bulky to
 * decode inline, and fills whole records. Reading goes from ReadMinutesOrDate to a decoder for
 * seconds or for date text, both of which answer 0 for bytes they cannot use. Writing goes from
 * WriteUserRecord through each measure to its single fields, mirroring what the inline readers
 * expect. No state is kept, and no function checks the length of the bytes it is handed.
 */
#include "userbase/fixed_record_format.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>

#include "platform/ascii_case.h"
#include "platform/civil_calendar.h"

namespace {

// Two decimal digits, or none.
int TwoDigits(const unsigned char* text) {
  const auto digit = [](unsigned char character) { return character >= '0' && character <= '9'; };
  if (!digit(text[0]) || !digit(text[1])) return -1;
  return (text[0] - '0') * 10 + (text[1] - '0');
}

void WriteField(std::span<unsigned char> record, FieldSpot spot, std::int64_t value) {
  unsigned char* bytes = record.data() + spot.Offset;
  const auto little = [&](std::uint64_t bits, std::size_t width) {
    for (std::size_t index = 0; index < width; ++index) bytes[index] = static_cast<unsigned char>(bits >> (8 * index));
  };
  switch (spot.Type) {
    case FieldType::None: return;
    case FieldType::Seconds32:
      little(std::bit_cast<std::uint32_t>(static_cast<float>(static_cast<double>(value) * 60 + 30)), 4);
      return;
    case FieldType::DateText: {
      const CalendarDate date = DateOfDay(static_cast<std::int32_t>(value));
      const auto put = [&](std::size_t at, unsigned number) {
        bytes[at] = static_cast<unsigned char>('0' + number / 10 % 10);
        bytes[at + 1] = static_cast<unsigned char>('0' + number % 10);
      };
      put(0, date.Month);
      bytes[2] = '/';
      put(3, date.Day);
      bytes[5] = '/';
      // Two digits carry only the years 1930 to 2029 through a round trip: 2031 is written as 31
      // and read as 1931.
      put(6, date.Year % 100u);
      bytes[8] = 0;
      return;
    }
    // Signed and unsigned fields share these bytes, being two's complement; a value too wide keeps
    // only its low bytes, so 300 in a UInt8 is written as 44.
    default: little(static_cast<std::uint64_t>(value), FieldSize(spot.Type)); return;
  }
}

// The later fields of a measure get an eighth each, the first the rest.
void WriteMeasure(std::span<unsigned char> record, const MeasureSpot& measure, std::int64_t value) {
  // With a value of 100, three fields get 76, 12 and 12, and two get 88 and 12; giving the first
  // the remainder keeps ReadMeasure's sum exact despite the division.
  std::int64_t rest = value;
  for (std::size_t part = 1; part < measure.Parts.size(); ++part) {
    if (measure.Parts[part].Type == FieldType::None) continue;
    WriteField(record, measure.Parts[part], value / 8);
    rest -= value / 8;
  }
  WriteField(record, measure.Parts[0], rest);
}

}  // namespace

std::int64_t WholeMinutes(float seconds) {
  // NaN fails the comparison too.
  if (!(seconds >= 0) || std::isinf(seconds)) return 0;
  const double exact = seconds;
  // A product instead of a quotient, which the walk would wait for in every
  // record, then put right where it is one out: exact below 2^53 seconds,
  // within a minute beyond.
  const double estimate = exact * (1.0 / 60);
  // Converting a double of 2^63 or more to int64 is undefined, so such values are cut off before
  // the cast.
  if (estimate >= 0x1p63) return std::numeric_limits<std::int64_t>::max();
  auto minutes = static_cast<std::int64_t>(estimate);
  if (static_cast<double>(minutes) * 60 > exact) {
    --minutes;
  } else if (static_cast<double>(minutes + 1) * 60 <= exact) {
    ++minutes;
  }
  return minutes;
}

std::int64_t ReadMinutesOrDate(const unsigned char* bytes, FieldType type) {
  if (type == FieldType::Seconds32) return WholeMinutes(std::bit_cast<float>(Little32(bytes)));
  if (type == FieldType::DateText) return DayNumberOfDateText(bytes);
  return 0;
}

std::int64_t DayNumberOfDateText(const unsigned char* text) {
  const int month = TwoDigits(text);
  const int day = TwoDigits(text + 3);
  const int year = TwoDigits(text + 6);
  if (month < 1 || month > 12 || day < 1 || year < 0 || text[2] != '/' || text[5] != '/' || text[8] != 0) return 0;
  // The day's upper bound is left to IsCalendarDate, which needs the full year to judge 02/29.
  const CalendarDate date{static_cast<std::uint16_t>(year < 30 ? 2000 + year : 1900 + year),
                          static_cast<std::uint8_t>(month), static_cast<std::uint8_t>(day)};
  return IsCalendarDate(date) ? DayNumber(date) : 0;
}

void WriteUserRecord(const UserFileFormat& format, std::string_view name, const UserRecord& counts,
                     std::span<unsigned char> record, RecordMarks marks) {
  std::fill(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(format.RecordSize), 0);
  const NameSpot spot = format.Name;
  // One byte of the field is set aside for the length byte or for the NUL, which the zero fill has
  // already written; 255 is the most a length byte can hold.
  const std::size_t length = std::min<std::size_t>({name.size(), spot.Size - 1u, 255});
  std::size_t start = spot.Offset;
  if (spot.Type == NameType::LengthPrefixed) record[start++] = static_cast<unsigned char>(length);
  std::copy_n(name.begin(), length, record.begin() + static_cast<std::ptrdiff_t>(start));
  for (const Measure measure : CountedMeasures) {
    WriteMeasure(record, SpotOf(format, measure), counts.*DefinitionOf(measure).Count);
  }
  WriteField(record, format.Unranked.Field, marks.Flags);
  WriteField(record, format.Since, marks.Since);
}
