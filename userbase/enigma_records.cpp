/*
 * Turns the text values of one ENiGMA user into a UserEntry. StartEnigmaUser comes first, because
 * it resets the entry; ApplyEnigmaProperty then sets one field for each property row, in whatever
 * order the rows arrive. Numbers go through EnigmaInteger, which stops at the first odd character,
 * while EnigmaTime must use up its whole text. The small Take helpers move a string_view forward
 * past what they accept.
 */
#include "userbase/enigma_records.h"

#include <algorithm>
#include <limits>

#include "platform/civil_calendar.h"
#include "platform/cp437.h"

namespace {

constexpr std::size_t NameCharacters = 36;

bool IsDigit(char character) { return character >= '0' && character <= '9'; }

// What JavaScript's parseInt skips in front: its white space and line ends.
bool IsJavaScriptSpace(char32_t character) {
  switch (character) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF: return true;
    default: return character >= 0x2000 && character <= 0x200A;
  }
}

// Kilobytes are bytes / 1024 rounded down.
std::int64_t Kilobytes(std::int64_t bytes) { return bytes / 1024 - (bytes % 1024 < 0 ? 1 : 0); }

// Exactly `count` digits at the front, taken off; none otherwise.
std::optional<int> TakeDigits(std::string_view& text, std::size_t count) {
  if (text.size() < count) return std::nullopt;
  int value = 0;
  for (std::size_t index = 0; index < count; ++index) {
    if (!IsDigit(text[index])) return std::nullopt;
    value = value * 10 + (text[index] - '0');
  }
  // Reached only when every digit was good, so a failed call leaves the text as it was.
  text.remove_prefix(count);
  return value;
}

bool Take(std::string_view& text, char character) {
  if (text.empty() || text[0] != character) return false;
  text.remove_prefix(1);
  return true;
}

// "Z", "+HH:MM", "+HHMM" or "+HH" (or "-"), in seconds east of UTC; none
// for anything else. No zone at all is UTC.
std::optional<int> TakeZone(std::string_view& text) {
  if (text.empty()) return 0;
  if (Take(text, 'Z') || Take(text, 'z')) return 0;
  // Noted before Take removes the sign.
  const bool west = text[0] == '-';
  if (!Take(text, '+') && !Take(text, '-')) return std::nullopt;
  const std::optional<int> hours = TakeDigits(text, 2);
  if (!hours || *hours > 23) return std::nullopt;
  int minutes = 0;
  if (!text.empty()) {
    // The colon is optional, but once it or anything else follows the hours, two digits of minutes
    // must come: "+02:" is refused.
    Take(text, ':');
    const std::optional<int> taken = TakeDigits(text, 2);
    if (!taken || *taken > 59) return std::nullopt;
    minutes = *taken;
  }
  // "-0330" gives (3 * 60 + 30) * 60 = 12600, returned as -12600.
  const int seconds = (*hours * 60 + minutes) * 60;
  return west ? -seconds : seconds;
}

}  // namespace

std::optional<EnigmaProperty> EnigmaPropertyNamed(std::string_view name) {
  // The index found is cast to the enum, so the name table and the enum must keep the same order.
  for (std::size_t index = 0; index < EnigmaPropertyNames.size(); ++index) {
    if (EnigmaPropertyNames[index] == name) return static_cast<EnigmaProperty>(index);
  }
  return std::nullopt;
}

std::optional<std::int64_t> EnigmaInteger(std::string_view text) {
  while (!text.empty() && !IsDigit(text[0])) {
    // Decoded on a copy, so that a character that is not white space, such as a sign, stays in the
    // text.
    std::string_view rest = text;
    if (!IsJavaScriptSpace(TakeUtf8Character(rest))) break;
    text = rest;
  }
  const bool negative = !text.empty() && text[0] == '-';
  if (negative || (!text.empty() && text[0] == '+')) text.remove_prefix(1);
  if (text.empty() || !IsDigit(text[0])) return std::nullopt;
  constexpr std::uint64_t Largest = std::numeric_limits<std::int64_t>::max();
  // The negative range reaches one further than the positive one.
  const std::uint64_t limit = negative ? Largest + 1 : Largest;
  std::uint64_t magnitude = 0;
  for (const char character : text) {
    if (!IsDigit(character)) break;
    const auto digit = static_cast<std::uint64_t>(character - '0');
    // Tests for overflow before multiplying. With the positive limit 9223372036854775807 and a
    // last digit of 8, (limit - 8) / 10 is 922337203685477579; a magnitude of 922337203685477580
    // is above it, so the result is held at the limit. With a last digit of 7 the quotient is
    // 922337203685477580 and the number still fits.
    if (magnitude > (limit - digit) / 10) {
      magnitude = limit;
      break;
    }
    magnitude = magnitude * 10 + digit;
  }
  if (!negative) return static_cast<std::int64_t>(magnitude);
  // The magnitude 2^63 has no positive int64 to negate, so the minimum is returned directly.
  return magnitude == Largest + 1 ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(magnitude);
}

std::optional<std::int64_t> EnigmaTime(std::string_view text) {
  const std::optional<int> year = TakeDigits(text, 4);
  if (!year || !Take(text, '-')) return std::nullopt;
  const std::optional<int> month = TakeDigits(text, 2);
  if (!month || *month < 1 || *month > 12 || !Take(text, '-')) return std::nullopt;
  const std::optional<int> day = TakeDigits(text, 2);
  if (!day) return std::nullopt;
  // Four digits of year and two of day fit these narrow types, so the casts lose nothing before
  // the date is checked.
  const CalendarDate date{static_cast<std::uint16_t>(*year), static_cast<std::uint8_t>(*month),
                          static_cast<std::uint8_t>(*day)};
  if (!IsCalendarDate(date)) return std::nullopt;
  // Widened before the multiplication, so the seconds are reckoned in 64 bits.
  std::int64_t seconds = std::int64_t{DayNumber(date)} * 86400;
  // The time of day may be missing, which leaves midnight; once a separator is taken, hours and
  // minutes are required and seconds stay optional.
  if (Take(text, 'T') || Take(text, 't') || Take(text, ' ')) {
    const std::optional<int> hour = TakeDigits(text, 2);
    if (!hour || *hour > 23 || !Take(text, ':')) return std::nullopt;
    const std::optional<int> minute = TakeDigits(text, 2);
    if (!minute || *minute > 59) return std::nullopt;
    int second = 0;
    if (Take(text, ':')) {
      const std::optional<int> taken = TakeDigits(text, 2);
      if (!taken || *taken > 59) return std::nullopt;
      second = *taken;
      if (Take(text, '.')) {
        // A point needs at least one digit after it. The fraction may have any length and is
        // dropped, not rounded.
        if (text.empty() || !IsDigit(text[0])) return std::nullopt;
        while (!text.empty() && IsDigit(text[0])) text.remove_prefix(1);
      }
    }
    seconds += (*hour * 60 + *minute) * 60 + second;
  }
  const std::optional<int> zone = TakeZone(text);
  // Leftover text makes the whole time invalid, unlike in EnigmaInteger.
  if (!zone || !text.empty()) return std::nullopt;
  // East of UTC the local clock is ahead, so the offset is taken off: 13:45 at +02:00 is 49500 -
  // 7200 = 42300 seconds into the day, 11:45 UTC.
  return seconds - *zone;
}

void StartEnigmaUser(std::int64_t id, std::string_view userName, UserEntry& entry) {
  // An id outside 32 bits becomes the nearest bound instead of wrapping to some other number.
  entry.UserNumber = static_cast<std::int32_t>(
      std::clamp<std::int64_t>(id, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
  entry.Since = 0;
  entry.Ranked = true;
  UserRecord& user = entry.Record;
  // Clears counters and both names, which the loop below only appends to; a reused entry would
  // otherwise keep its last user's values.
  user = {};
  // Counts decoded characters, not bytes, so a multi-byte character is never cut. Both names get
  // the same characters.
  for (std::size_t count = 0; count < NameCharacters && !userName.empty(); ++count) {
    const char32_t character = TakeUtf8Character(userName);
    std::uint8_t bytes[MaxUtf8CharacterBytes];
    user.Utf8Name.Append({reinterpret_cast<const char*>(bytes), UnicodeToUtf8(character, bytes)});
    user.Name.Append(static_cast<char>(Cp437FromUnicode(character)));
  }
}

// Each row overwrites its field and does not add to it, so if a property came twice the later row
// would stand.
void ApplyEnigmaProperty(EnigmaProperty property, std::string_view value, UserEntry& entry) {
  // Handled before the number is parsed, since this value is a time. One that cannot be read
  // leaves 0, as if there were no row.
  if (property == EnigmaProperty::AccountCreated) {
    entry.Since = EnigmaTime(value).value_or(0);
    return;
  }
  const std::optional<std::int64_t> number = EnigmaInteger(value);
  UserRecord& user = entry.Record;
  switch (property) {
    case EnigmaProperty::PostCount: user.MessagesPosted = number.value_or(0); break;
    case EnigmaProperty::MailSentCount: user.PrivateMailPosted = number.value_or(0); break;
    case EnigmaProperty::LoginCount: user.Calls = number.value_or(0); break;
    case EnigmaProperty::MinutesOnline: user.MinutesOnline = number.value_or(0); break;
    case EnigmaProperty::UploadCount: user.Uploads = number.value_or(0); break;
    case EnigmaProperty::DownloadCount: user.Downloads = number.value_or(0); break;
    // Kilobytes rounds down below zero too: 2047 bytes are 1 K, and -1 byte is -1 K, not 0.
    case EnigmaProperty::UploadBytes: user.UploadK = Kilobytes(number.value_or(0)); break;
    case EnigmaProperty::DownloadBytes: user.DownloadK = Kilobytes(number.value_or(0)); break;
    // ENiGMA turns away disabled and inactive users at login, and only them
    // for good: a locked account unlocks by itself.
    case EnigmaProperty::AccountStatus: entry.Ranked = !(number == 0 || number == 1); break;
    // Already returned above; listed so that the switch names every property.
    case EnigmaProperty::AccountCreated: break;
  }
}
