#pragma once

// The record layout of a user file of fixed-size records, as data: where each
// field sits and what type it is, how a user who is not ranked is marked, and
// how the file is framed and read. The walk over the file and the generator
// of sample files both read the one description, so they agree by
// construction.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string_view>

#include "userbase/measures.h"
#include "userbase/user_base_kind.h"
#include "userbase/user_record.h"
#include "userbase/user_source.h"

enum class FieldType : std::uint8_t {
  None,  // the format keeps no such field: it reads as 0
  // Little-endian, two's complement where signed.
  Int8,
  UInt8,
  Int16,
  UInt16,
  Int32,
  UInt32,
  // An IEEE-754 single of seconds, read as whole minutes, rounded down; NaN,
  // infinities and negatives read as 0.
  Seconds32,
  // "MM/DD/YY" and a NUL, read as days since 1 January 1970; YY below 30 is
  // in the 2000s, as WWIV reads it. Any other text reads as 0.
  DateText,
};

constexpr std::size_t FieldSize(FieldType type) {
  switch (type) {
    case FieldType::None: return 0;
    case FieldType::Int8:
    case FieldType::UInt8: return 1;
    case FieldType::Int16:
    case FieldType::UInt16: return 2;
    case FieldType::Int32:
    case FieldType::UInt32:
    case FieldType::Seconds32: return 4;
    case FieldType::DateText: return 9;
  }
  return 0;
}

struct FieldSpot {
  std::uint16_t Offset = 0;
  FieldType Type = FieldType::None;
};

// A measure is one field, or the sum of up to three: WWIV keeps private mail
// as e-mail, feedback and network mail apart.
struct MeasureSpot {
  constexpr MeasureSpot() = default;
  constexpr MeasureSpot(FieldSpot first, FieldSpot second = {}, FieldSpot third = {}) : Parts{first, second, third} {}
  constexpr bool Kept() const { return Parts[0].Type != FieldType::None; }
  std::array<FieldSpot, 3> Parts{};
};

// A format's fields of each measure, by Measure; none for the ratio.
using MeasureSpots = std::array<MeasureSpot, MeasureCount>;

struct PlacedMeasure {
  Measure Which;
  MeasureSpot Spot;
};

// The spots named by their measures, each once; a measure not named is not
// kept.
consteval MeasureSpots SpotsOf(std::initializer_list<PlacedMeasure> placed) {
  MeasureSpots spots;
  // Each set by a constructor, so that g++ 12 never takes one as unset.
  spots.fill(MeasureSpot(FieldSpot{}));
  std::array<bool, MeasureCount> named{};
  for (const PlacedMeasure& measure : placed) {
    if (named[IndexOf(measure.Which)]) throw "a measure named twice";
    named[IndexOf(measure.Which)] = true;
    spots[IndexOf(measure.Which)] = measure.Spot;
  }
  return spots;
}

enum class NameType : std::uint8_t {
  LengthPrefixed,  // a Pascal string: a length byte, then the characters
  NulTerminated,   // a C string: the characters up to the first NUL, or the whole field
};

struct NameSpot {
  std::uint16_t Offset = 0;
  std::uint16_t Size = 0;  // the whole field, length byte or NUL included
  NameType Type = NameType::LengthPrefixed;
};

// A user is not ranked when any of these bits is set in the field.
struct FlagMask {
  FieldSpot Field;
  std::uint32_t Bits = 0;
};

// A user is not ranked when the record holds these bytes at this offset;
// no mark when they are empty.
struct DeletedMark {
  std::uint16_t Offset = 0;
  std::string_view Bytes;
};

struct UserFileFormat {
  std::string_view SettingName;                // make-userlst's --format; the Telegard ones are VALDREK_USERFILE's too
  std::string_view Package;                    // the BBS package, for messages; empty for the door's own Telegard files
  std::string_view FileName;                   // what the package calls the file, for messages
  UserBaseKind Kind = UserBaseKind::Telegard;  // the kind whose signature the file must fit
  std::size_t RecordSize = 0;
  std::size_t LeadingRecords = 0;      // records before the first user ranked
  std::int32_t FirstRecordNumber = 0;  // the BBS's user number of record 0
  NameSpot Name;
  MeasureSpots Spots{};
  // What stays with the person when the record passes to another: a
  // permanent id or the first call's date; none for Telegard.
  FieldSpot Since;
  DeletedMark Deleted;
  FlagMask Unranked;
  // The BBS locks the whole file (flock) for every access, reads too: the
  // walk takes a shared lock for each block it reads, and only for that.
  bool LockedPerBlock = false;
  // A file not made of whole records is refused when it is opened, and any
  // change that would mix two states of the file while it is read ends the
  // walk; the line goes to the sysop's console too. The Telegard layouts
  // keep their first behaviour: a cut file is shown by the fault alone, at
  // the record it ends in.
  bool CheckedWhole = false;
};

constexpr const MeasureSpot& SpotOf(const UserFileFormat& format, Measure measure) {
  return format.Spots[IndexOf(measure)];
}

// Offsets are 16-bit, so no field could lie beyond this.
inline constexpr std::size_t MaxRecordSize = 65535;

// A description the walk can rely on: every field inside the record, a
// measure kept exactly when it has a field, minutes and dates alone in
// their measures, flags in a whole number.
consteval bool IsSoundFormat(const UserFileFormat& format) {
  const auto inside = [&](FieldSpot spot) { return spot.Offset + FieldSize(spot.Type) <= format.RecordSize; };
  const auto wholeNumber = [](FieldType type) { return type != FieldType::Seconds32 && type != FieldType::DateText; };
  const MeasuresKept kept = MeasuresKeptBy(format.Kind);
  const auto sound = [&](const MeasureSpot& measure, Measure which) {
    // The ratio has no field: it is worked out from two.
    bool fits = measure.Kept() == (kept.Keeps(which) && which != Measure::PostCallRatio);
    for (std::size_t part = 0; part < measure.Parts.size(); ++part) {
      const FieldSpot spot = measure.Parts[part];
      fits = fits && inside(spot) && (part == 0 || spot.Type == FieldType::None || wholeNumber(spot.Type));
      if (part > 0 && spot.Type != FieldType::None) fits = fits && wholeNumber(measure.Parts[0].Type);
    }
    return fits;
  };
  bool measuresSound = true;
  for (std::size_t index = 0; index < format.Spots.size(); ++index) {
    measuresSound = measuresSound && sound(format.Spots[index], static_cast<Measure>(index));
  }
  const NameSpot name = format.Name;
  const bool nameSound =
      name.Size >= (name.Type == NameType::LengthPrefixed ? 2 : 1) && name.Offset + name.Size <= format.RecordSize;
  const FieldSpot flags = format.Unranked.Field;
  const bool flagsSound = inside(flags) && wholeNumber(flags.Type) && FieldSize(flags.Type) <= 4 &&
                          (flags.Type == FieldType::None) == (format.Unranked.Bits == 0);
  return format.RecordSize > 0 && format.RecordSize <= MaxRecordSize && format.LeadingRecords >= 1 && nameSound &&
         measuresSound && inside(format.Since) && flagsSound &&
         format.Deleted.Offset + format.Deleted.Bytes.size() <= format.RecordSize;
}

inline std::uint32_t Little16(const unsigned char* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8;
}

inline std::uint32_t Little32(const unsigned char* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// Whole minutes of a float of seconds, rounded down; NaN, infinities and
// negatives as 0, and the largest number for more than it holds.
std::int64_t WholeMinutes(float seconds);

// Days since 1 January 1970 of a "MM/DD/YY" text and its NUL, as WWIV writes
// dates; 0 for any other bytes (WWIV's "Never.", garbage, 02/30/99).
std::int64_t DayNumberOfDateText(const unsigned char* text);

// Seconds32 and DateText fields, one or two of a record at most: out of
// line, so that the whole numbers' decoding stays small enough to inline.
std::int64_t ReadMinutesOrDate(const unsigned char* bytes, FieldType type);

// The field's value; a switch on the type, which is the same for every
// record of a file, so the branch is always foreseen.
inline std::int64_t ReadField(const unsigned char* record, FieldSpot spot) {
  const unsigned char* bytes = record + spot.Offset;
  switch (spot.Type) {
    case FieldType::None: return 0;
    case FieldType::Int8: return static_cast<std::int8_t>(bytes[0]);
    case FieldType::UInt8: return bytes[0];
    case FieldType::Int16: return static_cast<std::int16_t>(Little16(bytes));
    case FieldType::UInt16: return Little16(bytes);
    case FieldType::Int32: return static_cast<std::int32_t>(Little32(bytes));
    case FieldType::UInt32: return Little32(bytes);
    case FieldType::Seconds32:
    case FieldType::DateText: break;
  }
  return ReadMinutesOrDate(bytes, spot.Type);
}

inline std::int64_t ReadMeasure(const unsigned char* record, const MeasureSpot& measure) {
  std::int64_t value = ReadField(record, measure.Parts[0]);
  if (measure.Parts[1].Type != FieldType::None) value += ReadField(record, measure.Parts[1]);
  if (measure.Parts[2].Type != FieldType::None) value += ReadField(record, measure.Parts[2]);
  return value;
}

// The name's bytes as the record holds them, whole.
inline std::string_view NameInRecord(NameSpot spot, const unsigned char* record) {
  const char* name = reinterpret_cast<const char*>(record + spot.Offset);
  if (spot.Type == NameType::LengthPrefixed) {
    return {name + 1, std::min<std::size_t>(record[spot.Offset], spot.Size - 1u)};
  }
  const void* end = std::memchr(name, 0, spot.Size);
  return {name, end != nullptr ? static_cast<std::size_t>(static_cast<const char*>(end) - name) : spot.Size};
}

// Inline, since the walk runs them for every record of the file. The
// record's bytes are format.RecordSize long.
inline void ReadUserRecord(const UserFileFormat& format, const unsigned char* record, UserRecord& user) {
  user.Name.Assign(NameInRecord(format.Name, record));
  ForEachMeasure([&](auto index) {
    constexpr const MeasureDefinition& measure = Measures[index];
    if constexpr (measure.Count != nullptr) user.*measure.Count = ReadMeasure(record, format.Spots[index]);
  });
}

inline bool IsUnrankedUser(const UserFileFormat& format, const unsigned char* record) {
  if ((static_cast<std::uint64_t>(ReadField(record, format.Unranked.Field)) & format.Unranked.Bits) != 0) return true;
  const std::string_view mark = format.Deleted.Bytes;
  if (mark.empty()) return false;
  const unsigned char* bytes = record + format.Deleted.Offset;
  // Most names differ already in their length byte, most of the rest in
  // their first character: a plain loop, no call to memcmp.
  for (std::size_t index = 0; index < mark.size(); ++index) {
    if (bytes[index] != static_cast<unsigned char>(mark[index])) return false;
  }
  return true;
}

// The entry's fields a record holds: who the user is, whether ranked, and
// what stays with the person.
inline void DecodeUserEntry(const UserFileFormat& format, const unsigned char* record, UserEntry& entry) {
  entry.Ranked = !IsUnrankedUser(format, record);
  entry.Since = ReadField(record, format.Since);
  ReadUserRecord(format, record, entry.Record);
}

// What a record holds besides its name and counts.
struct RecordMarks {
  std::uint32_t Flags = 0;  // written into the format's flags field, where it has one
  std::int64_t Since = 0;   // a number, or a day number where the format keeps a date
};

// Fills a whole record: zeros, the name (cut to what its field holds), the
// counts of the user (a measure of several fields spread over them), the
// flags and what stays with the person. The name comes apart from the counts
// because a file's names may be longer than the 36 characters a UserRecord
// keeps. Minutes go into seconds with half a minute more, so that a reader
// must round down.
void WriteUserRecord(const UserFileFormat& format, std::string_view name, const UserRecord& counts,
                     std::span<unsigned char> record, RecordMarks marks = {});
