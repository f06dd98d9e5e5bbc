/*
 * Draws reproducible users from a seed and writes them as files of fixed-size records, along with
 * Mystic's small data file. NextUser picks a name, draws typical or extreme counts and narrows
 * them to what the format's fields can hold, so callers get the numbers a reader of the file would
 * see. The draws share one stream, apart from the choice of a flag bit, so their order is part of
 * the output: adding, dropping or moving one changes the users after it. WriteUserList checks the
 * options against the format, then fills the records in order through a callback. The file writers
 * return false on failure and leave the reason in errno.
 */
#include "tools/user_list_generator.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "session/text_ops.h"
#include "userbase/mystic_format.h"
#include "userbase/wwiv_format.h"

namespace {

constexpr std::array<std::string_view, 32> Adjectives{
    "DARK",    "SILENT",   "CYBER",   "NEON",    "IRON",   "LONE",   "MIDNIGHT", "ACID",
    "CRYSTAL", "ELECTRIC", "PHANTOM", "RADICAL", "ROGUE",  "SHADOW", "STEEL",    "THUNDER",
    "TOXIC",   "WILD",     "CRIMSON", "FROZEN",  "GOLDEN", "HIDDEN", "LOST",     "MAD",
    "NIGHT",   "OMEGA",    "PSYCHO",  "QUANTUM", "RED",    "SONIC",  "TURBO",    "ZERO"};
constexpr std::array<std::string_view, 32> Nouns{
    "KNIGHT", "WOLF",    "RIDER", "HACKER", "PHREAK", "WIZARD", "DRAGON",  "VIPER",    "BLADE",   "GHOST",  "RAVEN",
    "REAPER", "SAMURAI", "STORM", "PILOT",  "CODER",  "RANGER", "BARON",   "COWBOY",   "DEMON",   "FALCON", "HUNTER",
    "JESTER", "LORD",    "MAGE",  "NOMAD",  "OUTLAW", "PIRATE", "SPECTRE", "TRAVELER", "WARLOCK", "ZEPHYR"};
constexpr std::array<std::string_view, 24> FirstNames{
    "JOHN", "MIKE",  "DAVE",  "STEVE", "CHRIS", "MARK", "PAUL", "JIM",  "TOM",   "BRIAN", "KEVIN",  "SCOTT",
    "LISA", "KAREN", "SUSAN", "MARY",  "JEFF",  "GREG", "ERIC", "TONY", "DONNA", "LAURA", "ROBERT", "WILLIAM"};
constexpr std::array<std::string_view, 24> LastNames{"SMITH",  "JOHNSON", "WILLIAMS", "BROWN",    "JONES",  "MILLER",
                                                     "DAVIS",  "WILSON",  "TAYLOR",   "ANDERSON", "THOMAS", "MOORE",
                                                     "MARTIN", "JACKSON", "WHITE",    "HARRIS",   "CLARK",  "LEWIS",
                                                     "WALKER", "HALL",    "ALLEN",    "YOUNG",    "KING",   "WRIGHT"};

constexpr std::int32_t Int16Max = 32767;
// One past the largest signed 32-bit number, so Below(Int32Span) can give each such number from 0
// up.
constexpr std::int64_t Int32Span = std::int64_t{1} << 31;
// Minutes whose seconds, with the half minute the writer adds, a float
// still holds to the minute: some eight years online.
constexpr std::int64_t FloatMinutesSpan = std::int64_t{1} << 22;
// WWIV's first calls run from 1 June 2012 over some fourteen years.
constexpr std::int64_t FirstCallDay = 15492;
constexpr std::int64_t FirstCallDays = 5000;
// Mystic's permanent ids skip the users packed away, one in forty.
constexpr std::int64_t RecordsPerPackedId = 40;

// The array's size comes from its type, so the index stays in range when words are added; adding
// some still changes the names a seed gives.
template <std::size_t Count>
std::string_view Pick(SplitMix64& random, const std::array<std::string_view, Count>& words) {
  return words[random.Below(Count)];
}

// Mostly small, now and then large: the exponent leans low, the value is even
// within it.
std::int32_t Skewed(SplitMix64& random, std::uint64_t maxBits) {
  // The smaller of two draws favours low exponents: with maxBits 13 the exponent is 0 in 27 of 196
  // cases and 13 in only 1 of 196. The result is below 2^maxBits, so at most 8191 there, and
  // maxBits must not pass 31 for the cast to hold.
  const std::uint64_t bits = std::min(random.Below(maxBits + 1), random.Below(maxBits + 1));
  return static_cast<std::int32_t>(random.Below(std::uint64_t{1} << bits));
}

// Holds typical counts within a signed 16-bit field: 8192 calls of 60 minutes would be 491520 and
// become 32767.
std::int16_t Count16(std::int64_t value) {
  return static_cast<std::int16_t>(std::clamp<std::int64_t>(value, 0, Int16Max));
}

// Picks evenly among a negative number down to -32768, the two limits, a value of 32000 to 32767
// just under the top, and the typical count unchanged.
std::int16_t Extreme16(SplitMix64& random, std::int16_t typical) {
  switch (random.Below(5)) {
    case 0: return static_cast<std::int16_t>(-1 - static_cast<std::int64_t>(random.Below(32768)));
    case 1: return static_cast<std::int16_t>(Int16Max);
    case 2: return static_cast<std::int16_t>(-32768);
    case 3: return static_cast<std::int16_t>(32000 + random.Below(768));
    default: return typical;
  }
}

// The random cases start just outside 16 bits and reach the ends of 32 bits: 32768 to 2147483647,
// and -32769 to -2147483648. The fixed ones are the last value that fits a signed 16-bit field and
// the first that does not.
std::int32_t ExtremeMinutes(SplitMix64& random, std::int32_t typical) {
  switch (random.Below(5)) {
    case 0: return static_cast<std::int32_t>(32768 + static_cast<std::int64_t>(random.Below(Int32Span - 32768)));
    case 1: return static_cast<std::int32_t>(-32769 - static_cast<std::int64_t>(random.Below(Int32Span - 32768)));
    case 2: return Int16Max;
    case 3: return Int16Max + 1;
    default: return typical;
  }
}

// For times kept as seconds in a float, so never negative. At the limit 4194304 minutes are
// 251658240 seconds, where neighbouring floats lie 16 apart, well within half a minute.
std::int64_t ExtremeFloatMinutes(SplitMix64& random, std::int64_t typical) {
  switch (random.Below(4)) {
    case 0: return static_cast<std::int64_t>(random.Below(FloatMinutesSpan));
    case 1: return FloatMinutesSpan;
    case 2: return 0;
    default: return typical;
  }
}

// Counters of 32 bits: past 16 bits, at the limit, now and then negative.
std::int32_t Extreme32(SplitMix64& random, std::int32_t typical) {
  switch (random.Below(5)) {
    case 0: return static_cast<std::int32_t>(65536 + static_cast<std::int64_t>(random.Below(Int32Span - 65536)));
    case 1: return static_cast<std::int32_t>(Int32Span - 1);
    case 2: return 65535;
    case 3: return -1 - static_cast<std::int32_t>(random.Below(1000));
    default: return typical;
  }
}

// The negative case is computed in 64 bits and runs from 0 down to -2147483647, so it can also
// give 0.
std::int32_t ExtremeK(SplitMix64& random, std::int32_t typical) {
  switch (random.Below(4)) {
    case 0: return static_cast<std::int32_t>(Int32Span - 1);
    case 1: return static_cast<std::int32_t>(-static_cast<std::int64_t>(random.Below(Int32Span)));
    case 2: return static_cast<std::int32_t>(random.Below(Int32Span));
    default: return typical;
  }
}

// write may take only part of the bytes, so the rest is offered again, and a call interrupted by a
// signal is repeated. An empty span succeeds without a call to write.
bool WriteAll(int descriptor, std::span<const unsigned char> bytes) {
  while (!bytes.empty()) {
    const ssize_t count = write(descriptor, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(count));
  }
  return true;
}

}  // namespace

// The state only steps by an odd constant, so it passes through all 2^64 values before it repeats;
// the shifts and multiplications then scatter it. The arithmetic is unsigned and relies on
// wrapping.
std::uint64_t SplitMix64::Next() {
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

// Returns 0 to bound - 1, and 0 without a draw for a bound of 0. The modulo would favour low
// results unless 2^64 mod bound values were left out: for a bound of 5 that is one value, so a
// draw of 0 is repeated. A power of two repeats nothing.
std::uint64_t SplitMix64::Below(std::uint64_t bound) {
  if (bound == 0) return 0;
  // Rejecting the short top range keeps every value equally likely.
  const std::uint64_t limit = -bound % bound;
  std::uint64_t value = Next();
  while (value < limit) value = Next();
  return value % bound;
}

// A share of 0 is never met and 1000000 always is, but a number is drawn either way, so the stream
// moves on even for a share of 0.
bool SplitMix64::Chance(std::uint32_t perMillion) { return Below(1000000) < perMillion; }

// One of five shapes, equally likely, at most 17 characters long. Names can repeat, and "THE" with
// a noun has only 32 forms. Each pick is a statement of its own, which fixes the order of the
// draws; operands of one expression could be evaluated in either order.
Text255 UserListGenerator::Handle() {
  Text255 name;
  switch (random_.Below(5)) {
    case 0:
      name = Pick(random_, Adjectives);
      name += " ";
      name += Pick(random_, Nouns);
      break;
    case 1:
      name = "THE ";
      name += Pick(random_, Nouns);
      break;
    case 2:
      name = Pick(random_, FirstNames);
      name += " ";
      name += Pick(random_, LastNames);
      break;
    case 3:
      name = Pick(random_, Nouns);
      name += " ";
      name += LongToText(static_cast<std::int32_t>(random_.Below(3000)));
      break;
    default:
      name = Pick(random_, Adjectives);
      name += Pick(random_, Nouns);
      break;
  }
  return name;
}

// Adds titles until the name passes 36 characters. The last one adds at most 22 to a name of at
// most 36, so the result has 37 to 58.
Text255 UserListGenerator::LongName() {
  Text255 name = Pick(random_, FirstNames);
  name += " ";
  name += Pick(random_, LastNames);
  while (name.Length() <= 36) {
    name += random_.Below(2) == 0 ? " THE " : " OF ";
    name += Pick(random_, Adjectives);
    name += " ";
    name += Pick(random_, Nouns);
  }
  return name;
}

UserRecord UserListGenerator::TypicalCounts() {
  UserRecord counts;
  // Two percent of the users never called; the others have 1 to 8192 calls, mostly few. The counts
  // below are scaled by this number.
  const std::int64_t calls = random_.Chance(20000) ? 0 : 1 + Skewed(random_, 13);
  counts.Calls = Count16(calls);
  counts.MinutesOnline = Count16(calls * static_cast<std::int64_t>(5 + random_.Below(56)));
  const bool lurker = random_.Chance(350000);
  // About a third of the users post nothing; the rest post 0 to 2.49 messages a call, so 100 calls
  // give at most 249. The limit for private mail follows from the posts, and with none it is still
  // 0 to 2.
  counts.MessagesPosted = lurker ? 0 : Count16(calls * static_cast<std::int64_t>(random_.Below(250)) / 100);
  counts.PrivateMailPosted = Count16(static_cast<std::int64_t>(random_.Below(counts.MessagesPosted / 3 + 3)));
  // The remainder keeps uploads from exceeding the calls, and makes them 0 for a user who never
  // called.
  counts.Uploads = random_.Chance(550000) ? 0 : Count16(Skewed(random_, 12) % (calls + 1));
  counts.Downloads = random_.Chance(100000) ? 0 : Count16(static_cast<std::int64_t>(random_.Below(calls * 2 + 2)));
  // 10 to 909 K a file. Even 32767 files stay near 30 million K, well inside 32 bits.
  counts.UploadK = counts.Uploads * static_cast<std::int32_t>(10 + random_.Below(900));
  counts.DownloadK = counts.Downloads * static_cast<std::int32_t>(10 + random_.Below(900));
  return counts;
}

// By the width of the counter's field; a 16-bit one, signed or not, draws
// alike, so Telegard's files stay as they were.
std::int64_t UserListGenerator::ExtremeCount(const MeasureSpot& measure, std::int64_t typical) {
  const FieldType type = measure.Parts[0].Type;
  if (type == FieldType::Int32 || type == FieldType::UInt32) {
    return Extreme32(random_, static_cast<std::int32_t>(typical));
  }
  return Extreme16(random_, static_cast<std::int16_t>(typical));
}

// Starts from typical counts and replaces each one by its own draw, so a single user can mix
// negative, limit and ordinary values. Minutes have their own ranges, chosen by whether the format
// keeps them as float seconds.
UserRecord UserListGenerator::ExtremeCounts() {
  UserRecord counts = TypicalCounts();
  counts.MessagesPosted = ExtremeCount(SpotOf(format_, Measure::MessagesPosted), counts.MessagesPosted);
  counts.PrivateMailPosted = ExtremeCount(SpotOf(format_, Measure::PrivateMailPosted), counts.PrivateMailPosted);
  counts.Uploads = ExtremeCount(SpotOf(format_, Measure::Uploads), counts.Uploads);
  counts.Downloads = ExtremeCount(SpotOf(format_, Measure::Downloads), counts.Downloads);
  counts.Calls = ExtremeCount(SpotOf(format_, Measure::Calls), counts.Calls);
  counts.MinutesOnline = SpotOf(format_, Measure::MinutesOnline).Parts[0].Type == FieldType::Seconds32
                             ? ExtremeFloatMinutes(random_, counts.MinutesOnline)
                             : ExtremeMinutes(random_, static_cast<std::int32_t>(counts.MinutesOnline));
  counts.UploadK = ExtremeK(random_, static_cast<std::int32_t>(counts.UploadK));
  counts.DownloadK = ExtremeK(random_, static_cast<std::int32_t>(counts.DownloadK));
  return counts;
}

// One of the format's bits; a flag of any value is written as 1.
std::uint32_t UserListGenerator::FlagBits() {
  const std::uint32_t bits = format_.Unranked.Bits;
  const std::size_t width = 8 * FieldSize(format_.Unranked.Field.Type);
  // When the flag covers the whole field, any value but 0 marks the user, and 1 stands for them
  // all. The width is tested first because shifting a 32-bit number by 32 is undefined.
  if (width < 32 && bits == (std::uint32_t{1} << width) - 1) return 1;
  // Picks one of the set bits evenly: for bits 0x0C a pick of 0 gives 4 and a pick of 1 gives 8.
  // The count goes down only at set bits. The separate stream keeps this choice from shifting the
  // names and counts that follow.
  std::uint64_t pick = flagRandom_.Below(static_cast<std::uint64_t>(std::popcount(bits)));
  for (std::uint32_t bit = 1; bit != 0; bit <<= 1) {
    if ((bits & bit) != 0 && pick-- == 0) return bit;
  }
  return 0;
}

GeneratedUser UserListGenerator::NextUser() {
  GeneratedUser user;
  if (random_.Chance(options_.PurgedPerMillion)) {
    // A purged record keeps its old counts; only the name marks it.
    user.Name = "PURGED USER";
  } else if (random_.Chance(options_.LongNamesPerMillion)) {
    user.Name = LongName();
  } else {
    user.Name = Handle();
  }
  const UserRecord drawn = random_.Chance(options_.ExtremesPerMillion) ? ExtremeCounts() : TypicalCounts();
  user.Counts = {.Name = user.Name, .Utf8Name = {}};
  for (const Measure measure : CountedMeasures) {
    std::int64_t UserRecord::*const count = DefinitionOf(measure).Count;
    // Counts are narrowed here, once, so the returned user already agrees with the file.
    user.Counts.*count = StoredValue(SpotOf(format_, measure), drawn.*count);
  }
  // Drawn only when asked for, so that files without flags stay as they were.
  user.FlaggedDeleted = options_.DeletedPerMillion > 0 && random_.Chance(options_.DeletedPerMillion);
  if (user.FlaggedDeleted) user.Flags = FlagBits();
  return user;
}

// Gives what a reader would get back after the value went through the field. Integers wrap to the
// field's width, so 40000 in a signed 16-bit field becomes -25536 and 70000 in an unsigned one
// 4464. A measure without a field reads as 0, and float seconds do not go below 0.
std::int64_t StoredValue(const MeasureSpot& measure, std::int64_t value) {
  switch (measure.Parts[0].Type) {
    case FieldType::None: return 0;
    case FieldType::Int8: return static_cast<std::int8_t>(value);
    case FieldType::UInt8: return static_cast<std::uint8_t>(value);
    case FieldType::Int16: return static_cast<std::int16_t>(value);
    case FieldType::UInt16: return static_cast<std::uint16_t>(value);
    case FieldType::Int32: return static_cast<std::int32_t>(value);
    case FieldType::UInt32: return static_cast<std::uint32_t>(value);
    case FieldType::Seconds32: return std::max<std::int64_t>(value, 0);
    case FieldType::DateText: return value;
  }
  return value;
}

// For dates, spreads the records evenly over the span: record 50 of 100 gets day 15492 + 2500 =
// 17992. Otherwise it gives an id that skips one number every 40 records: record 39 has id 40 and
// record 40 has id 42.
std::int64_t GeneratedSince(const UserFileFormat& format, std::int64_t record, std::int64_t records) {
  switch (format.Since.Type) {
    case FieldType::None: return 0;
    case FieldType::DateText: return FirstCallDay + record * FirstCallDays / std::max<std::int64_t>(records, 1);
    default: return record + 1 + record / RecordsPerPackedId;
  }
}

GeneratedUser TemplateRecordUser() {
  GeneratedUser user;
  user.Name = "NEW USER TEMPLATE";
  user.Counts.Name = user.Name;
  return user;
}

// Ahead of everyone in every top list, were it not left out.
GeneratedUser SysopRecordUser() {
  // The counts do not pass through StoredValue, so they must fit as they are: 32000 fits a signed
  // 16-bit field and 99999999 a signed 32-bit one.
  GeneratedUser user;
  user.Name = "THE SYSOP";
  user.Counts = {.Name = user.Name,
                 .Utf8Name = {},
                 .MessagesPosted = 32000,
                 .PrivateMailPosted = 32000,
                 .Uploads = 32000,
                 .Downloads = 32000,
                 .UploadK = 99999999,
                 .DownloadK = 99999999,
                 .MinutesOnline = 32000,
                 .Calls = 1};
  return user;
}

// Calls fill once per record, in rising order, with exactly that record's bytes. The block is
// reused, so fill must set each byte, or remains of the record 64 places earlier reach the file.
// An existing file is replaced.
bool WriteRecordsInBlocks(std::string_view path, std::size_t recordSize, std::int64_t records,
                          const std::function<void(std::int64_t, std::span<unsigned char>)>& fill) {
  const int descriptor = open(std::string(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (descriptor < 0) return false;
  constexpr std::size_t BlockRecords = 64;
  std::vector<unsigned char> block(BlockRecords * recordSize);
  std::size_t filled = 0;
  bool written = true;
  for (std::int64_t record = 0; record < records && written; ++record) {
    fill(record, std::span(block).subspan(filled, recordSize));
    filled += recordSize;
    if (filled == block.size()) {
      written = WriteAll(descriptor, block);
      filled = 0;
    }
  }
  // Writes the last, partly filled block; when the records divide evenly by 64 it is empty and
  // nothing is written.
  const bool flushed = written && WriteAll(descriptor, std::span(block).first(filled));
  // Saved because close can overwrite errno, and the failed write is the error to report. If only
  // close fails, its own errno stays.
  const int writeError = errno;
  const bool closed = close(descriptor) == 0;
  if (!flushed) errno = writeError;
  return flushed && closed;
}

bool WriteUserList(std::string_view path, const UserListOptions& options, const UserFileFormat& format) {
  // Checked before the file is opened, so a refused call does not empty an existing file.
  if ((options.DeletedPerMillion > 0 && format.Unranked.Bits == 0) ||
      (options.PurgedPerMillion > 0 && format.Deleted.Bytes.empty())) {
    errno = EINVAL;
    return false;
  }
  const std::int64_t records = options.Users + static_cast<std::int64_t>(format.LeadingRecords);
  // The sysop is the last of the leading records: with two of them record 0 is the template and
  // record 1 the sysop, with one the sysop is record 0.
  const auto sysopRecord = static_cast<std::int64_t>(format.LeadingRecords) - 1;
  UserListGenerator generator(options, format);
  return WriteRecordsInBlocks(path, format.RecordSize, records,
                              [&](std::int64_t record, std::span<unsigned char> bytes) {
                                // Telegard's record 0 is the new-user template; WWIV never writes its record 0.
                                if (record < sysopRecord && &format == &WwivUserFile) {
                                  std::fill(bytes.begin(), bytes.end(), 0);
                                  return;
                                }
                                const GeneratedUser user = record < sysopRecord    ? TemplateRecordUser()
                                                           : record == sysopRecord ? SysopRecordUser()
                                                                                   : generator.NextUser();
                                WriteUserRecord(format, user.Name.View(), user.Counts, bytes,
                                                {user.Flags, GeneratedSince(format, record, records)});
                              });
}

bool WriteMysticDat(std::string_view directory, const UserFileFormat& format, std::string_view dataFolder,
                    std::int64_t users) {
  constexpr std::size_t PathSize = 81;  // String[80]
  // The format is recognized by its address, so it must be one of these two objects themselves,
  // not a copy. For others the function stops before it creates anything.
  const std::string_view version = &format == &Mystic110UserFile   ? "1.10 A11"
                                   : &format == &Mystic112UserFile ? "1.12 A46"
                                                                   : "";
  if (version.empty()) {
    errno = EINVAL;
    return false;
  }
  std::vector<unsigned char> bytes;
  // A Pascal string of fixed size: a length byte, the text, then zeros. The size includes the
  // length byte, so 81 holds 80 characters and longer text is cut; the 8 characters of a version
  // fill its 9 exactly.
  const auto shortString = [&](std::string_view text, std::size_t size) {
    const std::size_t length = std::min(text.size(), size - 1);
    bytes.push_back(static_cast<unsigned char>(length));
    bytes.insert(bytes.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
    bytes.insert(bytes.end(), size - 1 - length, 0);
  };
  // Writes the low byte first whatever the machine's own order: 258 becomes 2, 1, 0, 0.
  const auto longInt = [&](std::int64_t value) {
    for (int index = 0; index < 4; ++index) bytes.push_back(static_cast<unsigned char>(value >> (8 * index)));
  };
  const auto folder = [](std::string_view path) {
    std::string text(path);
    if (!text.ends_with('/')) text += '/';
    return text;
  };
  // The fields follow one another without padding, 9 + 4 + 4 + 81 + 81 = 179 bytes, so their order
  // here is the layout.
  shortString(version, 9);
  longInt(users * 7);                                 // SystemCalls
  // With the sysop in record 0 the last user is record number users, so this is the last id given
  // out: 103 for 100 users.
  longInt(GeneratedSince(format, users, users + 1));  // UserIdxPos
  shortString(folder(directory), PathSize);           // SystemPath
  shortString(folder(dataFolder), PathSize);          // DataPath
  const std::string path = std::string(directory) + "/mystic.dat";
  const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (descriptor < 0) return false;
  const bool written = WriteAll(descriptor, bytes);
  const int writeError = errno;
  const bool closed = close(descriptor) == 0;
  if (!written) errno = writeError;
  return written && closed;
}
