#include "userbase/synchronet_records.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>

#include "platform/ascii_case.h"
#include "platform/civil_calendar.h"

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

// The lowest set bit's place in a mask that has one.
constexpr std::size_t LowestBit(std::uint64_t mask) { return static_cast<std::size_t>(std::countr_zero(mask)); }

// The top bit of every byte of the word that is not '0' to '9'.
constexpr std::uint64_t NonDigitBytes(std::uint64_t word) {
  const std::uint64_t values = word ^ 0x3030303030303030u;  // a digit's byte is 0-9 now, and only a digit's
  return (((values & 0x7F7F7F7F7F7F7F7Fu) + 0x7676767676767676u) | values) & 0x8080808080808080u;
}

// The number that the word's first `count` bytes (0 to 8, all digits)
// write: shifted up so that zeros stand before them (in two halves, as a
// shift by all 64 bits is none), then added pairwise.
constexpr std::uint64_t DigitsValue(std::uint64_t word, std::size_t count) {
  std::uint64_t value = word << (4 * (8 - count)) << (4 * (8 - count));
  value = (value & 0x0F0F0F0F0F0F0F0Fu) * 2561 >> 8;
  value = (value & 0x00FF00FF00FF00FFu) * 6553601 >> 16;
  return (value & 0x0000FFFF0000FFFFu) * 42949672960001u >> 32;
}

// The word's 16-bit lanes, each the number its two digits write.
constexpr std::uint64_t DigitPairs(std::uint64_t word) {
  return ((word & 0x0F0F0F0F0F0F0F0Fu) * 2561 >> 8) & 0x00FF00FF00FF00FFu;
}

// The top bit of every byte of the word that is no hex digit, of either case.
constexpr std::uint64_t NonHexBytes(std::uint64_t word) {
  const std::uint64_t letters = (word | 0x2020202020202020u) ^ 0x6060606060606060u;  // a to f, A to F are 1-6 now
  const std::uint64_t low = letters & 0x7F7F7F7F7F7F7F7Fu;
  const std::uint64_t notLetters = (low + 0x7979797979797979u) | ~(low + 0x7F7F7F7F7F7F7F7Fu) | letters;
  return NonDigitBytes(word) & notLetters & 0x8080808080808080u;
}

// The number that the word's first `count` bytes (0 to 8, all hex digits)
// write, the way DigitsValue adds decimal ones.
constexpr std::uint64_t HexValue(std::uint64_t word, std::size_t count) {
  std::uint64_t value = (word & 0x0F0F0F0F0F0F0F0Fu) + (word >> 6 & 0x0101010101010101u) * 9;
  value = value << (4 * (8 - count)) << (4 * (8 - count));
  value = value * 4097 >> 8;
  value = (value & 0x00FF00FF00FF00FFu) * 16777217 >> 16;
  return (value & 0x0000FFFF0000FFFFu) * 281474976710657u >> 32;
}

// A bit for each TAB of 64 bytes, the first byte's the lowest.
__attribute__((always_inline)) inline std::uint64_t TabsIn64(const unsigned char* bytes) {
#if defined(__SSE2__)
  const __m128i tabs = _mm_set1_epi8(static_cast<char>(Tab));
  const auto sixteen = [&](int part) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, tabs))));
  };
  return sixteen(0) | sixteen(1) << 16 | sixteen(2) << 32 | sixteen(3) << 48;
#else
  // Eight bytes at a time: the top bit of each byte that was a TAB, gathered
  // into the word's byte of the mask by a multiplication that moves each to
  // its own place.
  std::uint64_t found = 0;
  for (int word = 0; word < 8; ++word) {
    const std::uint64_t values = EightBytes(bytes + 8 * word) ^ 0x0909090909090909u;  // a TAB's byte is 0 now
    const std::uint64_t zeros =
        ~(((values & 0x7F7F7F7F7F7F7F7Fu) + 0x7F7F7F7F7F7F7F7Fu) | values) & 0x8080808080808080u;
    found |= (zeros * 0x0002040810204081u >> 56) << (8 * word);
  }
  return found;
#endif
}

// The TABs of 64 bytes, counted.
__attribute__((always_inline)) inline int TabsCountedIn64(const unsigned char* bytes) {
#if defined(__SSE2__)
  const __m128i tabs = _mm_set1_epi8(static_cast<char>(Tab));
  const auto sixteen = [&](int part) {
    return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part)), tabs);
  };
  // Each byte counts the TABs of its column, as 0 less one for each.
  const __m128i found = _mm_add_epi8(_mm_add_epi8(sixteen(0), sixteen(1)), _mm_add_epi8(sixteen(2), sixteen(3)));
  const __m128i halves = _mm_sad_epu8(_mm_sub_epi8(_mm_setzero_si128(), found), _mm_setzero_si128());
  return _mm_cvtsi128_si32(halves) + _mm_extract_epi16(halves, 4);
#else
  // Built for machines that need not have the popcount instruction, the
  // compiler counts without it.
  return std::popcount(TabsIn64(bytes));
#endif
}

constexpr std::uint64_t PowersOfTen[9] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// A number's leading digits, and how many there were.
struct LeadingNumber {
  std::uint64_t Value = 0;
  std::size_t Digits = 0;
};

// The leading decimal digits of the record's bytes from `begin` to `end`,
// eight at a time up to sixteen, any byte count below 10^16; past them, one
// digit at a time. Any byte but a digit ends them.
LeadingNumber LeadingDecimal(std::span<const unsigned char> record, std::size_t begin, std::size_t end) {
  const unsigned char* digit = record.data() + begin;
  const std::size_t length = end - begin;
  LeadingNumber number;
  while (number.Digits < 16 && begin + number.Digits + 8 <= record.size()) {
    const std::uint64_t bytes = EightBytes(digit + number.Digits);
    const std::uint64_t stops = NonDigitBytes(bytes);
    const std::size_t digits = std::min<std::size_t>(stops == 0 ? 8 : LowestBit(stops) / 8, length - number.Digits);
    number.Value = number.Value * PowersOfTen[digits] + DigitsValue(bytes, digits);
    number.Digits += digits;
    if (digits < 8) return number;
  }
  for (; number.Digits < length && IsDigit(digit[number.Digits]); ++number.Digits) {
    number.Value = MoreDigits(number.Value, digit[number.Digits]);
  }
  return number;
}

// The same, for the counts of fewer than eight digits, nearly all, read
// from one word without a loop; with SSE2, in its registers, where the
// constants stay put.
__attribute__((always_inline)) inline LeadingNumber Decimal(std::span<const unsigned char> record, std::size_t begin,
                                                            std::size_t end) {
  if (begin + 8 <= record.size()) {
#if defined(__SSE2__)
    const __m128i values = _mm_sub_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(record.data() + begin)),
                                        _mm_set1_epi8('0'));  // a digit's byte is 0-9 now, and only a digit's
    const __m128i isDigit = _mm_cmpeq_epi8(_mm_subs_epu8(values, _mm_set1_epi8(9)), _mm_setzero_si128());
    const auto digitBytes = static_cast<unsigned>(_mm_movemask_epi8(isDigit));  // the high eight are none
    const std::size_t digits = std::min<std::size_t>(LowestBit(~digitBytes), end - begin);
    if (digits < 8) {
      // Shifted up so that zeros stand before the digits, then added pairwise.
      __m128i value = _mm_sll_epi64(values, _mm_cvtsi32_si128(static_cast<int>(8 * (8 - digits))));
      value = _mm_srli_epi16(_mm_mullo_epi16(value, _mm_set1_epi16(2561)), 8);
      value = _mm_madd_epi16(value, _mm_set1_epi32(1 << 16 | 100));
      value = _mm_madd_epi16(_mm_packs_epi32(value, value), _mm_set1_epi32(1 << 16 | 10000));
      return {static_cast<std::uint64_t>(_mm_cvtsi128_si32(value)), digits};
    }
#else
    const std::uint64_t bytes = EightBytes(record.data() + begin);
    const std::uint64_t stops = NonDigitBytes(bytes);
    const std::size_t digits = std::min<std::size_t>(stops == 0 ? 8 : LowestBit(stops) / 8, end - begin);
    if (digits < 8) return {DigitsValue(bytes, digits), digits};
#endif
  }
  return LeadingDecimal(record, begin, end);
}

// The leading hex digits from `begin` to `end`, as 32 bits, one at a time.
std::uint32_t LeadingHex(std::span<const unsigned char> record, std::size_t begin, std::size_t end) {
  std::uint32_t value = 0;
  for (std::size_t index = begin; index < end && HexDigit(record[index]) >= 0; ++index) {
    value = value << 4 | static_cast<std::uint32_t>(HexDigit(record[index]));
  }
  return value;
}

// The same from one word, where the record has its bytes and the digits
// number eight at most.
__attribute__((always_inline)) inline std::uint32_t Hex(std::span<const unsigned char> record, std::size_t begin,
                                                        std::size_t end) {
  const std::size_t length = end - begin;
  if (begin + 8 <= record.size()) {
    const std::uint64_t bytes = EightBytes(record.data() + begin);
    const std::uint64_t stops = NonHexBytes(bytes);
    const std::size_t digits = std::min<std::size_t>(stops == 0 ? 8 : LowestBit(stops) / 8, length);
    if (digits < 8 || length == 8) return static_cast<std::uint32_t>(HexValue(bytes, digits));
  }
  return LeadingHex(record, begin, end);
}

// Unix seconds of a time as Synchronet writes it, CCYYMMDDThhmmssZ in UTC,
// from `begin` to `end`; 0 for an empty field ("never") and for any other
// text. Two words hold it: the date's eight digits, and T, six digits and Z.
std::int64_t IsoSeconds(std::span<const unsigned char> record, std::size_t begin, std::size_t end) {
  if (end - begin != 16) return 0;
  const std::uint64_t date = EightBytes(record.data() + begin);
  const std::uint64_t time = EightBytes(record.data() + begin + 8);
  if (NonDigitBytes(date) != 0 || (NonDigitBytes(time) & 0x0080808080808000u) != 0 || (time & 0xFF) != 'T' ||
      time >> 56 != 'Z') {
    return 0;
  }
  const std::uint64_t datePairs = DigitPairs(date);
  const std::uint64_t timePairs = DigitPairs(time >> 8);
  const auto pair = [](std::uint64_t pairs, int index) { return static_cast<int>(pairs >> (16 * index) & 0xFF); };
  const int year = pair(datePairs, 0) * 100 + pair(datePairs, 1), month = pair(datePairs, 2), day = pair(datePairs, 3);
  const int hour = pair(timePairs, 0), minute = pair(timePairs, 1), second = pair(timePairs, 2);
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return 0;
  const CalendarDate civil{static_cast<std::uint16_t>(year), static_cast<std::uint8_t>(month),
                           static_cast<std::uint8_t>(day)};
  return std::int64_t{DayNumber(civil)} * 86400 + hour * 3600 + minute * 60 + second;
}

// The fields of one user.tab line, front to back, by the offsets of their
// bytes in the record: each field ends at its TAB, and the fields after the
// last TAB are empty. Only TAB parts fields, so any other byte (LF, NUL) is
// part of a field; the record's own LF is no field's. Runs for every
// record, so the TABs are counted 64 bytes at a time.
class UserTabFields {
 public:
  explicit UserTabFields(std::span<const unsigned char> record)
      : record_(record), line_(record.empty() ? 0 : record.size() - 1) {}

  // Passes the fields up to the one numbered, which comes next.
  void To(int field) {
    int passing = field - number_;
    number_ = field;
    while (passing > 0 && at_ + 64 <= line_) {
      const int count = TabsCountedIn64(record_.data() + at_);
      if (count < passing) {
        passing -= count;
        at_ += 64;
        continue;
      }
      std::uint64_t found = TabsIn64(record_.data() + at_);
      while (--passing > 0) found &= found - 1;
      at_ += LowestBit(found) + 1;
      return;
    }
    while (passing > 0 && at_ < line_) {
      if (record_[at_++] == Tab) --passing;
    }
  }

  // Where the next field starts: the line's end past the last TAB.
  std::size_t At() const { return at_; }
  // Where the line ends, which no field passes.
  std::size_t Line() const { return line_; }

  // The next field's bytes.
  std::span<const unsigned char> Text() {
    const std::size_t start = at_;
    std::size_t stop = line_;
    if (start < line_) {
      const void* tab = std::memchr(record_.data() + start, Tab, line_ - start);
      if (tab != nullptr) stop = static_cast<std::size_t>(static_cast<const unsigned char*>(tab) - record_.data());
    }
    at_ = stop < line_ ? stop + 1 : line_;
    ++number_;
    return record_.subspan(start, stop - start);
  }

  // Where the next fields end, found in one pass over their TABs, so that
  // reading each of them waits for no other: their TABs, or the line's end.
  template <std::size_t Count>
  std::array<std::size_t, Count> Ends() {
    std::array<std::size_t, Count> ends;
    std::size_t filled = 0;
    std::size_t scan = at_;
    for (; filled < Count && scan + 64 <= line_; scan += 64) {
      for (std::uint64_t found = TabsIn64(record_.data() + scan); found != 0 && filled < Count; found &= found - 1) {
        ends[filled++] = scan + LowestBit(found);
      }
    }
    for (; filled < Count && scan < line_; ++scan) {
      if (record_[scan] == Tab) ends[filled++] = scan;
    }
    for (; filled < Count; ++filled) ends[filled] = line_;
    at_ = std::min(ends[Count - 1] + 1, line_);
    number_ += static_cast<int>(Count);
    return ends;
  }

 private:
  std::span<const unsigned char> record_;
  std::size_t line_;
  std::size_t at_ = 0;
  int number_ = 0;
};

// A user.dat field's place: so many bytes at its offset, cut by the
// record's end.
std::pair<std::size_t, std::size_t> DatPlace(std::span<const unsigned char> record, UserDatSpot spot) {
  const std::size_t begin = std::min<std::size_t>(spot.Offset, record.size());
  return {begin, std::min<std::size_t>(begin + spot.Width, record.size())};
}

constexpr bool EndsDatText(unsigned char character) {
  return character == Etx || character == '\r' || character == '\n';
}

// Its text: ended early by ETX, CR or LF.
std::span<const unsigned char> DatText(std::span<const unsigned char> record, UserDatSpot spot) {
  const auto [begin, end] = DatPlace(record, spot);
#if defined(__SSE2__)
  // A field of up to 32 bytes with 32 of the record's from its start: the
  // first of its ends found in one step, the field's end as the last.
  if (spot.Width <= 32 && begin + 32 <= record.size()) {
    const unsigned char* field = record.data() + begin;
    const auto ends = [field](int part) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(field + 16 * part));
      const auto found = [&](unsigned char character) {
        return _mm_cmpeq_epi8(chunk, _mm_set1_epi8(static_cast<char>(character)));
      };
      return static_cast<std::uint64_t>(
          static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(found(Etx), found('\r')), found('\n')))));
    };
    const std::uint64_t stops = ends(0) | ends(1) << 16 | std::uint64_t{1} << (end - begin);
    return record.subspan(begin, LowestBit(stops));
  }
#endif
  std::size_t stop = begin;
  while (stop < end && !EndsDatText(record[stop])) ++stop;
  return record.subspan(begin, stop - begin);
}

// Its leading digits; ETX, CR and LF end them as any other byte does.
__attribute__((always_inline)) inline std::uint64_t DatCount(std::span<const unsigned char> record, UserDatSpot spot) {
  const auto [begin, end] = DatPlace(record, spot);
  return Decimal(record, begin, end).Value;
}

__attribute__((always_inline)) inline std::uint32_t DatHex(std::span<const unsigned char> record, UserDatSpot spot) {
  const auto [begin, end] = DatPlace(record, spot);
  return Hex(record, begin, end);
}

// A byte count written as an estimate such as "10.1G", 1024-based: a number
// with a fraction and a unit, read as Synchronet reads it, in floating point.
std::uint64_t EstimatedBytes(std::span<const unsigned char> text) {
  std::size_t end = 0;
  while (end < text.size() && IsDigit(text[end])) ++end;
  if (end == 0) return 0;
  if (end < text.size() && text[end] == '.') {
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

// A user.dat byte count. 3.20's pre-releases wrote counts of more than ten
// digits as an estimate; Synchronet reads both forms alike, so the door
// does too. Digits up to the field's end are the common case.
std::uint64_t DatBytes(std::span<const unsigned char> record, UserDatSpot spot) {
  const auto [begin, end] = DatPlace(record, spot);
  const LeadingNumber number = Decimal(record, begin, end);
  const std::size_t stop = begin + number.Digits;
  if (stop == end || EndsDatText(record[stop])) return number.Value;
  return EstimatedBytes(DatText(record, spot));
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
  // MISC and the numbers end at their TABs: the line's end bounds them all.
  user.Ranked = !Gone(Hex(record, fields.At(), fields.Line()));
  fields.To(UserTabField::FirstOn);
  const std::size_t firstOn = fields.At();
  const auto ends = fields.Ends<UserTabField::Downloads - UserTabField::FirstOn>();
  user.Since = IsoSeconds(record, firstOn, ends[0]);
  // A field from LOGONS on starts past the TAB of the one before.
  const auto decimal = [&](int field) {
    const std::size_t begin = ends[static_cast<std::size_t>(field - UserTabField::FirstOn - 1)] + 1;
    return Decimal(record, std::min(begin, fields.Line()), fields.Line()).Value;
  };
  FillCounters(user.Record, decimal(UserTabField::Logons), decimal(UserTabField::TimeOn), decimal(UserTabField::Posts),
               decimal(UserTabField::Emails), decimal(UserTabField::Feedbacks), decimal(UserTabField::UploadBytes),
               decimal(UserTabField::Uploads), decimal(UserTabField::DownloadBytes), decimal(UserTabField::Downloads));
}

void ReadUserDatRecord(std::span<const unsigned char> record, UserEntry& user) {
  namespace Field = UserDatField;
  AssignName(user.Record, DatText(record, Field::Alias));
  user.Ranked = !Gone(DatHex(record, Field::Misc));
  user.Since = DatHex(record, Field::FirstOn);
  const auto decimal = [&](UserDatSpot spot) { return DatCount(record, spot); };
  FillCounters(user.Record, decimal(Field::Logons), decimal(Field::TimeOn), decimal(Field::Posts),
               decimal(Field::Emails), decimal(Field::Feedbacks), DatBytes(record, Field::UploadBytes),
               decimal(Field::Uploads), DatBytes(record, Field::DownloadBytes), decimal(Field::Downloads));
}
