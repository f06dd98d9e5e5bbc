#include "userbase/synchronet_records.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <limits>
#include <string_view>

#include "platform/ascii_case.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr unsigned char Tab = '\t';
constexpr unsigned char Etx = 0x03;
constexpr std::uint64_t Largest = std::numeric_limits<std::uint64_t>::max();

constexpr bool IsDigit(unsigned char character) { return character >= '0' && character <= '9'; }

// The digit's value, or -1 for a byte that is no hex digit.
constexpr int HexDigit(unsigned char character) {
  if (IsDigit(character)) return character - '0';
  if (character >= 'a' && character <= 'f') return character - 'a' + 10;
  if (character >= 'A' && character <= 'F') return character - 'A' + 10;
  return -1;
}

constexpr std::uint64_t MoreDigits(std::uint64_t value, unsigned char digit) {
  const unsigned worth = digit - '0';
  return value > (Largest - worth) / 10 ? Largest : value * 10 + worth;
}

// What a counter of the door holds: the file's number, held at the largest
// a 64-bit counter takes.
constexpr std::int64_t Counter(std::uint64_t value) {
  return static_cast<std::int64_t>(std::min<std::uint64_t>(value, std::numeric_limits<std::int64_t>::max()));
}

constexpr std::uint64_t SaturatingSum(std::uint64_t left, std::uint64_t right) {
  return left > Largest - right ? Largest : left + right;
}

// Eight bytes as one number, the first byte the lowest, whatever the machine.
std::uint64_t EightBytes(const unsigned char* bytes) {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// The top bit of every byte of the word that is not '0' to '9'.
constexpr std::uint64_t NonDigitBytes(std::uint64_t word) {
  const std::uint64_t values = word ^ 0x3030303030303030u;  // a digit's byte is 0-9 now, and only a digit's
  return (((values & 0x7F7F7F7F7F7F7F7Fu) + 0x7676767676767676u) | values) & 0x8080808080808080u;
}

// The number that the word's first `count` bytes (1 to 8, all digits) write:
// shifted up so that zeros stand before them, then added pairwise.
constexpr std::uint64_t DigitsValue(std::uint64_t word, int count) {
  std::uint64_t value = word << (8 * (8 - count));
  value = (value & 0x0F0F0F0F0F0F0F0Fu) * 2561 >> 8;
  value = (value & 0x00FF00FF00FF00FFu) * 6553601 >> 16;
  return (value & 0x0000FFFF0000FFFFu) * 42949672960001u >> 32;
}

// The set bits of a mask, without the popcount instruction, which the
// machines the package is built for need not have.
constexpr int BitsSet(std::uint64_t mask) {
  mask -= mask >> 1 & 0x5555555555555555u;
  mask = (mask & 0x3333333333333333u) + (mask >> 2 & 0x3333333333333333u);
  mask = (mask + (mask >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return static_cast<int>((mask * 0x0101010101010101u) >> 56);
}

// A bit for each TAB of 64 bytes, the first byte's the lowest.
std::uint64_t TabsIn64(const unsigned char* bytes) {
#if defined(__SSE2__)
  const __m128i tabs = _mm_set1_epi8(static_cast<char>(Tab));
  const auto sixteen = [&](int part) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, tabs))));
  };
  return sixteen(0) | sixteen(1) << 16 | sixteen(2) << 32 | sixteen(3) << 48;
#else
  std::uint64_t found = 0;
  for (int index = 0; index < 64; ++index) found |= static_cast<std::uint64_t>(bytes[index] == Tab) << index;
  return found;
#endif
}

constexpr std::uint64_t PowersOfTen[9] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

constexpr std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day) {
  year -= month <= 2;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto yearOfEra = static_cast<unsigned>(year - era * 400);
  const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

// Unix seconds of a time as Synchronet writes it, CCYYMMDDThhmmssZ in UTC;
// 0 for an empty field ("never") and for any other text.
std::int64_t IsoSeconds(std::span<const unsigned char> text) {
  if (text.size() != 16 || text[8] != 'T' || text[15] != 'Z') return 0;
  const auto number = [&](std::size_t from, std::size_t count) -> int {
    int value = 0;
    for (std::size_t index = from; index < from + count; ++index) {
      if (!IsDigit(text[index])) return -1;
      value = value * 10 + (text[index] - '0');
    }
    return value;
  };
  const int year = number(0, 4), month = number(4, 2), day = number(6, 2);
  const int hour = number(9, 2), minute = number(11, 2), second = number(13, 2);
  if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
      minute > 59 || second < 0 || second > 60) {
    return 0;
  }
  return DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 + hour * 3600 +
         minute * 60 + second;
}

// The fields of one user.tab line, front to back: each field ends at its
// TAB, and the fields after the last TAB are empty. Only TAB parts fields,
// so any other byte (LF, NUL) is part of a field; the record's own LF is no
// field's. Runs for every record, so the TABs are counted 64 bytes at a time
// and the numbers read eight digits at a time where the record has the
// bytes.
class UserTabFields {
 public:
  explicit UserTabFields(std::span<const unsigned char> record)
      : at_(record.data()), end_(record.data() + (record.empty() ? 0 : record.size() - 1)) {}

  // Passes the fields up to the one numbered, which comes next.
  void To(int field) {
    int passing = field - number_;
    number_ = field;
    while (passing > 0 && end_ - at_ >= 64) {
      std::uint64_t found = TabsIn64(at_);
      const int count = BitsSet(found);
      if (count < passing) {
        passing -= count;
        at_ += 64;
        continue;
      }
      while (--passing > 0) found &= found - 1;
      at_ += std::countr_zero(found) + 1;
      return;
    }
    while (passing > 0 && at_ < end_) {
      if (*at_++ == Tab) --passing;
    }
  }

  std::span<const unsigned char> Text() {
    const unsigned char* start = at_;
    const unsigned char* stop = NextTab(start);
    Pass(stop);
    return {start, stop};
  }

  // The next fields at once, found in one pass over their TABs, so that
  // reading each of them waits for no other.
  template <std::size_t Count>
  std::array<std::span<const unsigned char>, Count> Next() {
    std::array<std::span<const unsigned char>, Count> fields;
    std::size_t filled = 0;
    const unsigned char* start = at_;
    const unsigned char* scan = at_;
    for (; filled < Count && end_ - scan >= 64; scan += 64) {
      for (std::uint64_t found = TabsIn64(scan); found != 0 && filled < Count; found &= found - 1) {
        const unsigned char* tab = scan + std::countr_zero(found);
        fields[filled++] = {start, tab};
        start = tab + 1;
      }
    }
    for (; filled < Count && scan < end_; ++scan) {
      if (*scan != Tab) continue;
      fields[filled++] = {start, scan};
      start = scan + 1;
    }
    // The last field ends with the record; any after it are empty.
    for (; filled < Count; start = end_) fields[filled++] = {start, end_};
    at_ = start;
    number_ += static_cast<int>(Count);
    return fields;
  }

  // The field's leading decimal digits. The first eight bytes hold most
  // counts whole, sixteen any byte count below 10^16; past them, one digit
  // at a time. A TAB ends the digits as any other byte does.
  std::uint64_t Decimal(std::span<const unsigned char> field) const {
    const unsigned char* digit = field.data();
    std::uint64_t value = 0;
    for (int word = 0; word < 2 && end_ - digit >= 8; ++word) {
      const std::uint64_t bytes = EightBytes(digit);
      const std::uint64_t stops = NonDigitBytes(bytes);
      const int digits = stops == 0 ? 8 : std::countr_zero(stops) / 8;
      if (digits > 0) value = value * PowersOfTen[digits] + DigitsValue(bytes, digits);
      if (digits < 8) return value;
      digit += 8;
    }
    for (; digit < field.data() + field.size() && IsDigit(*digit); ++digit) value = MoreDigits(value, *digit);
    return value;
  }

  // The leading hex digits, as 32 bits.
  std::uint32_t Hex() {
    std::uint32_t value = 0;
    const unsigned char* digit = at_;
    for (int worth = 0; digit < end_ && (worth = HexDigit(*digit)) >= 0; ++digit) {
      value = value << 4 | static_cast<std::uint32_t>(worth);
    }
    Pass(digit);
    return value;
  }

 private:
  // On to the field after the one that `within` lies in.
  void Pass(const unsigned char* within) {
    ++number_;
    if (within < end_ && *within == Tab) {
      at_ = within + 1;
      return;
    }
    const unsigned char* tab = NextTab(within);
    at_ = tab < end_ ? tab + 1 : end_;
  }

  // The first TAB from `from` on, or the end.
  const unsigned char* NextTab(const unsigned char* from) const {
    if (from >= end_) return end_;
    const void* tab = std::memchr(from, Tab, static_cast<std::size_t>(end_ - from));
    return tab != nullptr ? static_cast<const unsigned char*>(tab) : end_;
  }

  const unsigned char* at_;
  const unsigned char* end_;
  int number_ = 0;
};

// A user.dat field's bytes, as many as its width.
std::span<const unsigned char> DatField(std::span<const unsigned char> record, UserDatSpot spot) {
  const std::size_t start = std::min<std::size_t>(spot.Offset, record.size());
  return record.subspan(start, std::min<std::size_t>(spot.Width, record.size() - start));
}

// Its text: ended early by ETX, CR or LF.
std::span<const unsigned char> DatText(std::span<const unsigned char> record, UserDatSpot spot) {
  const std::span<const unsigned char> field = DatField(record, spot);
  std::size_t end = 0;
  while (end < field.size() && field[end] != Etx && field[end] != '\r' && field[end] != '\n') ++end;
  return field.first(end);
}

// The leading digits; ETX, CR and LF end them as any other byte does.
std::uint64_t LeadingDecimal(std::span<const unsigned char> text) {
  std::uint64_t value = 0;
  for (std::size_t index = 0; index < text.size() && IsDigit(text[index]); ++index) {
    value = MoreDigits(value, text[index]);
  }
  return value;
}

// A user.dat count: eight bytes at once, as every count's field is narrower.
std::uint64_t DatCount(std::span<const unsigned char> record, UserDatSpot spot) {
  if (spot.Width > 8 || spot.Offset + 8u > record.size()) return LeadingDecimal(DatField(record, spot));
  const std::uint64_t bytes = EightBytes(record.data() + spot.Offset);
  const std::uint64_t stops = NonDigitBytes(bytes);
  const int digits = std::min<int>(stops == 0 ? 8 : std::countr_zero(stops) / 8, spot.Width);
  return digits == 0 ? 0 : DigitsValue(bytes, digits);
}

std::uint32_t LeadingHex(std::span<const unsigned char> text) {
  std::uint32_t value = 0;
  for (std::size_t index = 0; index < text.size() && HexDigit(text[index]) >= 0; ++index) {
    value = value << 4 | static_cast<std::uint32_t>(HexDigit(text[index]));
  }
  return value;
}

// A user.dat byte count. 3.20's pre-releases wrote counts of more than ten
// digits as an estimate such as "10.1G", 1024-based; Synchronet reads both
// forms as a number with a fraction and a unit, in floating point, so the
// door does the same.
std::uint64_t DatBytes(std::span<const unsigned char> text) {
  std::size_t end = 0;
  while (end < text.size() && IsDigit(text[end])) ++end;
  if (end == text.size()) return LeadingDecimal(text);
  if (end == 0) return 0;
  if (text[end] == '.') {
    ++end;
    while (end < text.size() && IsDigit(text[end])) ++end;
  }
  const auto* characters = reinterpret_cast<const char*>(text.data());
  double bytes = 0;
  std::from_chars(characters, characters + end, bytes, std::chars_format::fixed);
  std::size_t unit = end;
  while (unit < text.size() && text[unit] == ' ') ++unit;
  if (unit < text.size()) {
    static constexpr std::string_view Units = "KMGTPE";
    const std::size_t power = Units.find(AsciiCapital(static_cast<char>(text[unit])));
    if (power != std::string_view::npos) {
      for (std::size_t times = 0; times <= power; ++times) bytes *= 1024;
    }
  }
  constexpr double Beyond = 9223372036854775808.0;  // 2^63: Synchronet holds larger estimates at INT64_MAX
  if (!(bytes < Beyond)) return static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  return static_cast<std::uint64_t>(bytes);
}

void FillCounters(UserRecord& record, std::uint64_t logons, std::uint64_t minutes, std::uint64_t posts,
                  std::uint64_t emails, std::uint64_t feedbacks, std::uint64_t uploadBytes, std::uint64_t uploads,
                  std::uint64_t downloadBytes, std::uint64_t downloads) {
  record.Calls = Counter(logons);
  record.MinutesOnline = Counter(minutes);
  record.MessagesPosted = Counter(posts);
  // Feedback is e-mail to the sysop, which Synchronet counts apart: private mail too.
  record.PrivateMailPosted = Counter(SaturatingSum(emails, feedbacks));
  record.UploadK = Counter(uploadBytes / 1024);
  record.Uploads = Counter(uploads);
  record.DownloadK = Counter(downloadBytes / 1024);
  record.Downloads = Counter(downloads);
}

void AssignName(UserRecord& record, std::span<const unsigned char> alias) {
  record.Name.Assign({reinterpret_cast<const char*>(alias.data()), alias.size()});
}

constexpr bool Gone(std::uint32_t misc) { return (misc & (DeletedUserBit | InactiveUserBit)) != 0; }

}  // namespace

std::optional<SynchronetShape> SynchronetShapeOf(std::span<const unsigned char> head, std::string& problem) {
  constexpr std::string_view Neither = ": not a user.tab or user.dat";
  if (head.empty()) {
    problem = "holds no record" + std::string(Neither);
    return std::nullopt;
  }
  if (head.size() >= UserDatRecordSize && head[UserDatRecordSize - 2] == '\r' && head[UserDatRecordSize - 1] == '\n' &&
      std::find(head.begin(), head.begin() + UserDatRecordSize, Tab) == head.begin() + UserDatRecordSize) {
    return SynchronetShape{SynchronetLayout::UserDat, UserDatRecordSize};
  }
  const std::span<const unsigned char> searched = head.first(std::min(head.size(), MaxUserTabRecordSize));
  const auto lineEnd = std::find(searched.begin(), searched.end(), '\n');
  if (lineEnd == searched.end()) {
    problem = "its first record ends in no line feed" + std::string(Neither);
    return std::nullopt;
  }
  const auto firstTab = std::find(searched.begin(), lineEnd, Tab);
  const bool numbered = firstTab != lineEnd && firstTab != searched.begin() &&
                        std::all_of(searched.begin(), firstTab, [](unsigned char c) { return IsDigit(c); });
  if (!numbered) {
    problem = "its first line is no tab-separated record that starts with its number" + std::string(Neither);
    return std::nullopt;
  }
  return SynchronetShape{SynchronetLayout::UserTab, static_cast<std::size_t>(lineEnd - searched.begin()) + 1};
}

bool EndsItsLine(const SynchronetShape& shape, std::span<const unsigned char> record) {
  if (record.size() != shape.RecordSize) return false;
  if (shape.Layout == SynchronetLayout::UserTab) return record.back() == '\n';
  return record[record.size() - 2] == '\r' && record.back() == '\n';
}

void ReadUserTabRecord(std::span<const unsigned char> record, UserEntry& user) {
  UserTabFields fields(record);
  fields.To(UserTabField::Alias);
  AssignName(user.Record, fields.Text());
  fields.To(UserTabField::Misc);
  user.Ranked = !Gone(fields.Hex());
  fields.To(UserTabField::FirstOn);
  const auto numbers = fields.Next<UserTabField::Downloads - UserTabField::FirstOn + 1>();
  const auto field = [&](int number) { return numbers[static_cast<std::size_t>(number - UserTabField::FirstOn)]; };
  const auto decimal = [&](int number) { return fields.Decimal(field(number)); };
  user.Since = IsoSeconds(field(UserTabField::FirstOn));
  const std::uint64_t logons = decimal(UserTabField::Logons);
  const std::uint64_t minutes = decimal(UserTabField::TimeOn);
  const std::uint64_t posts = decimal(UserTabField::Posts);
  const std::uint64_t emails = decimal(UserTabField::Emails);
  const std::uint64_t feedbacks = decimal(UserTabField::Feedbacks);
  const std::uint64_t uploadBytes = decimal(UserTabField::UploadBytes);
  const std::uint64_t uploads = decimal(UserTabField::Uploads);
  const std::uint64_t downloadBytes = decimal(UserTabField::DownloadBytes);
  const std::uint64_t downloads = decimal(UserTabField::Downloads);
  FillCounters(user.Record, logons, minutes, posts, emails, feedbacks, uploadBytes, uploads, downloadBytes, downloads);
}

void ReadUserDatRecord(std::span<const unsigned char> record, UserEntry& user) {
  namespace Field = UserDatField;
  AssignName(user.Record, DatText(record, Field::Alias));
  user.Ranked = !Gone(LeadingHex(DatField(record, Field::Misc)));
  user.Since = LeadingHex(DatField(record, Field::FirstOn));
  const auto decimal = [&](UserDatSpot spot) { return DatCount(record, spot); };
  FillCounters(user.Record, decimal(Field::Logons), decimal(Field::TimeOn), decimal(Field::Posts),
               decimal(Field::Emails), decimal(Field::Feedbacks), DatBytes(DatText(record, Field::UploadBytes)),
               decimal(Field::Uploads), DatBytes(DatText(record, Field::DownloadBytes)), decimal(Field::Downloads));
}
