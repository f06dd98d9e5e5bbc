/*
 * Writes a Synchronet user file in one of two fixed-size record layouts, a tab-separated line or a
 * record with fields at fixed offsets. For each record the writer takes the sysop or the next
 * generated user, narrows the counts to what the layout can hold and gathers them in a UserText,
 * which one of two formatters turns into text. The formatters must return at least as many
 * characters as the record has bytes, because the final copy takes that many without checking.
 * Users come from a sequential generator, so records have to be requested in ascending order.
 */
#include "tools/synchronet_user_list.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <span>

namespace {

constexpr std::uint32_t AnsiColourAndPause = 0x2 | 0x4 | 0x10;  // ANSI, COLOR, UPAUSE
constexpr std::uint32_t NewFileScanAndAutoTerminal = 0x100 | 0x20000;
constexpr std::int64_t FirstUserJoined = 1546300800;  // 2019-01-01, UTC
// Seven seconds over an hour, so the seconds vary too: user 1 joins at 01:00:07 and user 2 at
// 02:00:14.
constexpr std::int64_t SecondsBetweenSignUps = 3607;

// Formats in UTC, whatever the machine's time zone, so the output is the same everywhere:
// 1546304407 becomes 20190101T010007Z.
std::string IsoTime(std::int64_t seconds) {
  const auto time = static_cast<std::time_t>(seconds);
  std::tm parts{};
  gmtime_r(&time, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
  return text;
}

std::string Hex(std::uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
  return text;
}

// Synchronet's flag strings: 26 places, letter i at place i when set.
std::string FlagLetters(std::uint32_t flags) {
  std::string letters(26, ' ');
  for (int bit = 0; bit < 26; ++bit) {
    // 0x1 gives an A followed by 25 spaces and 0x3FFFFFF the whole alphabet; bits from 26 up are
    // ignored.
    if ((flags >> bit & 1) != 0) letters[static_cast<std::size_t>(bit)] = static_cast<char>('A' + bit);
  }
  return letters;
}

// The stored value of a count: its low bits, as an unsigned counter of that
// width holds a number that never fit it.
std::uint64_t Wrapped(std::int64_t count, int bits) {
  // With 16 bits, 70000 becomes 4464 and -1 becomes 65535. The width must stay below 64, where the
  // shift would be undefined.
  return static_cast<std::uint64_t>(count) & ((std::uint64_t{1} << bits) - 1);
}

struct UserText {
  std::string Alias;
  std::int64_t Number = 0;
  std::uint32_t Misc = 0;
  SynchronetCounts Counts;
  bool Sysop = false;
};

std::string UserTabLine(const UserText& user) {
  namespace Field = UserTabField;
  const std::int64_t joined = FirstUserJoined + user.Number * SecondsBetweenSignUps;
  // The last call is up to 899 days after joining: 1000 logons give 100 days, and none give the
  // joining time itself.
  const std::int64_t lastOn = joined + 86400 * static_cast<std::int64_t>(user.Counts.Logons % 900);
  // A field's index is its column. Those not set below stay empty but still get their tab, so the
  // later columns keep their places.
  std::array<std::string, 68> fields;
  fields[Field::Id] = std::to_string(user.Number);
  fields[Field::Alias] = user.Alias;
  fields[2] = "Caller " + std::to_string(user.Number);  // real name
  fields[3] = user.Alias.substr(0, 8);                  // chat handle
  // Both parts stay below 250 and so are valid in an address: user 1234 gets 10.0.4.234.
  fields[5] = "10.0." + std::to_string(user.Number / 250 % 250) + '.' + std::to_string(user.Number % 250);
  fields[6] = "host-" + std::to_string(user.Number) + ".example.net";
  fields[8] = std::to_string(user.Number % 900 + 1) + " Main Street";
  fields[9] = "Springfield, IL";
  fields[10] = "62704";
  fields[11] = "555-0100";
  fields[12] = "19750315";
  fields[13] = user.Number % 3 == 0 ? 'F' : 'M';
  fields[15] = "Telnet";
  fields[Field::Misc] = Hex(user.Misc);
  fields[17] = Hex(0x4a1);  // QWK settings
  fields[18] = '0';
  fields[19] = "24";
  fields[20] = "80";
  fields[22] = "DEFAULT";
  fields[23] = "ZIP";
  fields[24] = 'Z';
  fields[25] = "LOCAL-GENERAL";
  fields[26] = "UPLOADS";
  fields[28] = IsoTime(lastOn - 1800);  // logon time
  fields[29] = IsoTime(lastOn - 86400);
  fields[30] = IsoTime(lastOn);
  fields[Field::FirstOn] = IsoTime(joined);
  fields[Field::Logons] = std::to_string(user.Counts.Logons);
  fields[33] = '0';
  fields[Field::TimeOn] = std::to_string(user.Counts.TimeOn);
  fields[35] = '0';
  fields[36] = std::to_string(user.Counts.TimeOn % 60);
  fields[Field::Posts] = std::to_string(user.Counts.Posts);
  fields[Field::Emails] = std::to_string(user.Counts.Emails);
  fields[Field::Feedbacks] = std::to_string(user.Counts.Feedbacks);
  fields[40] = '0';
  fields[41] = '0';
  fields[Field::UploadBytes] = std::to_string(user.Counts.UploadBytes);
  fields[Field::Uploads] = std::to_string(user.Counts.Uploads);
  fields[Field::DownloadBytes] = std::to_string(user.Counts.DownloadBytes);
  fields[Field::Downloads] = std::to_string(user.Counts.Downloads);
  fields[46] = "1800";                                  // download rate
  fields[47] = "sekrit" + std::to_string(user.Number);  // the password, in the clear as Synchronet keeps it
  fields[48] = IsoTime(joined);
  fields[49] = user.Sysop ? "99" : "50";
  fields[50] = FlagLetters(user.Sysop ? 0x3FFFFFF : 0x1);
  fields[51] = FlagLetters(0);
  fields[52] = FlagLetters(0);
  fields[53] = FlagLetters(0);
  fields[54] = FlagLetters(user.Sysop ? 0x3FFFFFF : 0);  // exemptions
  fields[55] = FlagLetters(0);                           // restrictions
  fields[56] = "30000";
  for (const int zero : {57, 58, 59, 61, 62, 65, 66}) fields[static_cast<std::size_t>(zero)] = '0';
  // Only users with the deleted bit get this date, a day after their last call; inactive ones
  // leave the field empty.
  if ((user.Misc & DeletedUserBit) != 0) fields[64] = IsoTime(lastOn + 86400);
  fields[67] = IsoTime(lastOn);
  std::string line;
  for (const std::string& field : fields) line += field + '\t';
  // Pads with tabs to one byte short of the record size, leaving room for the newline. resize
  // would also cut a longer line, so the record size holds either way.
  line.resize(UserTabRecordSize - 1, '\t');
  line += '\n';
  return line;
}

// Replaces as many characters as it inserts, so the record never changes length. Longer text is
// cut to the width; shorter text leaves the filler behind it in place.
void Put(std::string& record, std::size_t offset, std::size_t width, std::string_view text) {
  record.replace(offset, std::min(width, text.size()), text.substr(0, width));
}

std::string UserDatRecord(const UserText& user) {
  namespace Field = UserDatField;
  const std::int64_t joined = FirstUserJoined + user.Number * SecondsBetweenSignUps;
  const std::int64_t lastOn = joined + 86400 * static_cast<std::int64_t>(user.Counts.Logons % 900);
  // The record starts as filler, and bytes that no field covers keep it. The line ends go in at
  // fixed offsets, so a field added later must not overlap them.
  std::string record(UserDatRecordSize, '\x03');
  for (const std::size_t end : {58, 120, 182, 244, 316, 386, 443, 495, 533, 574, 650, 732, 832}) {
    record.replace(end, 2, "\r\n");
  }
  // For spots that carry their own offset and width; Put is called directly where both are given
  // as numbers.
  const auto put = [&](UserDatSpot spot, std::string_view text) { Put(record, spot.Offset, spot.Width, text); };
  put(Field::Alias, user.Alias);
  Put(record, 25, 25, "Caller " + std::to_string(user.Number));
  Put(record, 50, 8, user.Alias.substr(0, 8));
  Put(record, 276, 30, "Springfield, IL");
  Put(record, 306, 10, "62704");
  Put(record, 326, 12, "555-0100");
  Put(record, 338, 8, "03/15/75");
  Put(record, 354, 8, Hex(static_cast<std::uint64_t>(lastOn)));
  put(Field::FirstOn, Hex(static_cast<std::uint64_t>(joined)));
  put(Field::Logons, std::to_string(user.Counts.Logons));
  put(Field::TimeOn, std::to_string(user.Counts.TimeOn));
  put(Field::Posts, std::to_string(user.Counts.Posts));
  put(Field::Emails, std::to_string(user.Counts.Emails));
  put(Field::Feedbacks, std::to_string(user.Counts.Feedbacks));
  put(Field::UploadBytes, UserDatBytes(user.Counts.UploadBytes));
  put(Field::Uploads, std::to_string(user.Counts.Uploads));
  put(Field::DownloadBytes, UserDatBytes(user.Counts.DownloadBytes));
  put(Field::Downloads, std::to_string(user.Counts.Downloads));
  Put(record, 497, 2, user.Sysop ? "99" : "50");
  Put(record, 525, 8, "0");  // restrictions
  Put(record, 537, 1, user.Number % 3 == 0 ? "F" : "M");
  put(Field::Misc, Hex(user.Misc));
  Put(record, 576, 3, "24");
  Put(record, 579, 3, "80");
  Put(record, 610, 40, "SEKRIT" + std::to_string(user.Number));  // the password, in the clear
  return record;
}

}  // namespace

// Applies the layout's width before anything is derived from a count, so negative and oversized
// values are stored wrapped. Kilobytes wrap at 32 bits in both layouts, which keeps the byte
// totals below 2 to the power of 42.
SynchronetCounts SynchronetCountsOf(const UserRecord& counts, std::int64_t userNumber, SynchronetLayout layout) {
  const int bits = layout == SynchronetLayout::UserTab ? 32 : 16;
  const auto count = [&](std::int64_t value) { return Wrapped(value, bits); };
  // Bytes are not whole kilobytes: the door must round them down.
  const auto bytes = [&](std::int64_t kilobytes) {
    // The extra bytes depend on the user's number and stay below one kilobyte: user 100 gets 3700
    // % 1024, or 628.
    return Wrapped(kilobytes, 32) * 1024 + static_cast<std::uint64_t>(userNumber * 37 % 1024);
  };
  SynchronetCounts stored;
  stored.Logons = count(counts.Calls);
  stored.TimeOn = count(counts.MinutesOnline);
  stored.Posts = count(counts.MessagesPosted);
  const std::uint64_t mail = count(counts.PrivateMailPosted);
  // The mail count is split so that the two parts add up to it again: 10 becomes 2 feedbacks and 8
  // emails.
  stored.Feedbacks = mail / 4;
  stored.Emails = mail - stored.Feedbacks;
  stored.UploadBytes = bytes(counts.UploadK);
  stored.Uploads = count(counts.Uploads);
  stored.DownloadBytes = bytes(counts.DownloadK);
  stored.Downloads = count(counts.Downloads);
  return stored;
}

// Up to ten digits are written exactly. Larger values keep one decimal and a unit: 10000000000
// becomes "9.3G", and one tebibyte "1.0T".
std::string UserDatBytes(std::uint64_t bytes) {
  if (bytes <= 9999999999u) return std::to_string(bytes);
  constexpr double Gibibyte = 1024.0 * 1024 * 1024;
  constexpr double Tebibyte = Gibibyte * 1024;
  const auto value = static_cast<double>(bytes);
  char text[32];
  if (value >= Tebibyte) {
    std::snprintf(text, sizeof text, "%1.1fT", value / Tebibyte);
  } else {
    std::snprintf(text, sizeof text, "%1.1fG", value / Gibibyte);
  }
  return text;
}

std::uint32_t SynchronetMiscOf(const GeneratedUser& user, std::int64_t userNumber) {
  std::uint32_t misc = AnsiColourAndPause | NewFileScanAndAutoTerminal;
  // Of the users flagged as deleted, those whose number divides by 4 are marked inactive instead,
  // so both bits occur in a file.
  if (user.FlaggedDeleted) misc |= userNumber % 4 == 0 ? InactiveUserBit : DeletedUserBit;
  return misc;
}

bool WriteSynchronetUserList(std::string_view path, const UserListOptions& options, SynchronetLayout layout) {
  // errno is set because the caller builds its message from it when this returns false.
  if (options.PurgedPerMillion > 0) {
    errno = EINVAL;
    return false;
  }
  const std::size_t recordSize = layout == SynchronetLayout::UserTab ? UserTabRecordSize : UserDatRecordSize;
  UserListGenerator generator(options);
  // The count is one more than the users asked for, since record 0 is the sysop. User numbers
  // start at 1, so record 0 holds number 1 and the first generated user is number 2.
  return WriteRecordsInBlocks(
      path, recordSize, options.Users + 1, [&](std::int64_t record, std::span<unsigned char> bytes) {
        const std::int64_t number = record + 1;
        const GeneratedUser generated = record == 0 ? SysopRecordUser() : generator.NextUser();
        // Synchronet's aliases are 25 characters at most; a line has room
        // for the generator's longest names, which the door cuts to 36.
        const UserText user{std::string(generated.Name.View()), number, SynchronetMiscOf(generated, number),
                            SynchronetCountsOf(generated.Counts, number, layout), record == 0};
        const std::string text = layout == SynchronetLayout::UserTab ? UserTabLine(user) : UserDatRecord(user);
        std::copy_n(text.begin(), bytes.size(), bytes.begin());
      });
}
