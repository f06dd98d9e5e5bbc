/*
 * Checks how the text stored in an ENiGMA user base becomes a UserEntry, using strings in memory
 * and no database. The path under test has two steps: StartEnigmaUser resets the entry and sets
 * its number and name, then ApplyEnigmaProperty puts one property's text into it. That order
 * matters, because a start wipes whatever was applied before it. The integer and time readings are
 * tested on their own first. The tests share no state.
 */
#include "userbase/enigma_records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace {

// Integers that do not fit 64 bits are clamped to these bounds, neither wrapped nor refused. The
// text 9223372036854775808 is one more than Largest and reads as Largest.
constexpr std::int64_t Largest = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t Smallest = std::numeric_limits<std::int64_t>::min();

// What JavaScript's parseInt(text, 10) gives, NaN as none.
TEST(EnigmaInteger, ReadsTextAsParseIntDoes) {
  // An empty Value means that no number was found, which is not the same as 0. Reading stops at
  // the first character that is not a digit, so "1e5" gives 1 and "0x10" gives 0. A sign must
  // touch the first digit. Leading white space follows JavaScript's set, which is wider than that
  // of C.
  struct Case {
    const char* Text;
    std::optional<std::int64_t> Value;
  } cases[] = {
      {"12", 12},
      {"12.0", 12},  // as the 2026 migration stored numbers
      {"007", 7},
      {"+3", 3},
      {"-3", -3},
      {"-0", 0},
      {"12abc", 12},
      {"1e5", 1},
      {"0x10", 0},
      {"  42", 42},
      {"\t\n\v\f\r 7", 7},
      {"\u00A0"
       "5",
       5},  // no-break space
      {"\uFEFF"
       "9",
       9},  // byte order mark
      {"\u2003"
       "8",
       8},  // em space
      {"\u3000"
       "6",
       6},  // ideographic space
      {"\u2028"
       "4",
       4},  // line separator
      {"\u200B"
       "5",
       {}},  // zero width space is no white space
      {"\u0085"
       "5",
       {}},  // nor is the next-line character
      {"\xFF"
       "5",
       {}},
      {"", {}},
      {" ", {}},
      {"-", {}},
      {"+-1", {}},
      {"- 1", {}},
      {"abc", {}},
      {".5", {}},
      {"\u0661\u0662", {}},  // Arabic-Indic digits
      {"\uFF11\uFF12", {}},  // fullwidth digits
      {"65536", 65536},
      {"4294967296", 4294967296},
      {"9223372036854775807", Largest},
      {"9223372036854775808", Largest},
      {"99999999999999999999999", Largest},
      {"-9223372036854775808", Smallest},
      {"-99999999999999999999", Smallest},
  };
  for (const Case& c : cases) EXPECT_EQ(EnigmaInteger(c.Text), c.Value) << "[" << c.Text << "]";
}

TEST(EnigmaTime, ReadsIsoTimesInUnixSeconds) {
  // A zone offset is taken off to reach UTC: 15:45:07+02:00 is 13:45:07, so 1782086400 for the day
  // plus 49507 seconds. Fractions are dropped. Unlike an integer, a time must match to its end,
  // and its day must exist. Times before 1970 are valid, so -1 is a real result and cannot mark a
  // failure.
  struct Case {
    const char* Text;
    std::optional<std::int64_t> Seconds;
  } cases[] = {
      {"1970-01-01T00:00:00.000Z", 0},
      {"2026-06-22T13:45:07.123Z", 1782135907},
      {"2026-06-22T13:45:07Z", 1782135907},
      {"2026-06-22T15:45:07+02:00", 1782135907},
      {"2026-06-22T08:45:07-0500", 1782135907},
      {"2026-06-22T14:45:07.5+01", 1782135907},
      {"2026-06-22T13:45:07", 1782135907},  // no zone: UTC
      {"2026-06-22 13:45:07", 1782135907},
      {"2026-06-22T13:45Z", 1782135900},
      {"2026-06-22", 1782086400},
      {"2024-02-29T00:00:00.000Z", 1709164800},
      {"1969-12-31T23:59:59.000Z", -1},
      {"2000-01-01T00:00:00.000Z", 946684800},
      {"2023-02-29T00:00:00.000Z", {}},
      {"2026-13-01T00:00:00.000Z", {}},
      {"2026-06-31T00:00:00.000Z", {}},
      {"2026-06-22T24:00:00.000Z", {}},
      {"2026-06-22T13:60:00.000Z", {}},
      {"2026-06-22T13:45:07.Z", {}},
      {"2026-06-22T13:45:07.123Z trailing", {}},
      {"2026-06-22T13:45:07+25:00", {}},
      {"26-06-22", {}},
      {"1782135907", {}},
      {"", {}},
      {"garbage", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(EnigmaTime(c.Text), c.Seconds) << "[" << c.Text << "]";
}

TEST(EnigmaProperty, NamesOnlyTheTenPropertiesRead) {
  // Names and enumerators are tied by position: the name at index 3 must belong to the enumerator
  // with the value 3. Moving one without the other fails here.
  for (std::size_t index = 0; index < EnigmaPropertyNames.size(); ++index) {
    EXPECT_EQ(EnigmaPropertyNamed(EnigmaPropertyNames[index]), static_cast<EnigmaProperty>(index));
  }
  for (const char* name : {"pw_pbkdf2_salt", "pw_pbkdf2_dk", "auth_factor2_otp_secret", "POST_COUNT", "post_count ",
                           "real_name", "ul_dl_ratio", ""}) {
    EXPECT_EQ(EnigmaPropertyNamed(name), std::nullopt) << name;
  }
}

UserEntry StartedUser() {
  // Gives the start that the property tests count on: ranked, with Since and the counters at 0. A
  // difference seen later then comes from ApplyEnigmaProperty.
  UserEntry entry;
  StartEnigmaUser(42, "someone", entry);
  return entry;
}

// Each property into its own measure; every other stays 0.
TEST(EnigmaProperty, PutsEachValueIntoItsMeasure) {
  using Get = std::int64_t (*)(const UserRecord&);
  // Read picks the field where the value should land. Byte totals are kept in units of 1024,
  // rounded towards minus infinity: 1023 gives 0, and -1 gives -1 where C++ division would give 0.
  // 4294968320 is 2^32 + 1024, so it gives 4194304 + 1.
  struct Case {
    const char* Name;
    const char* Value;
    Get Read;
    std::int64_t Expected;
  } cases[] = {
      {"post_count", "70000", [](const UserRecord& u) { return u.MessagesPosted; }, 70000},
      {"mail_sent_count", "12.0", [](const UserRecord& u) { return u.PrivateMailPosted; }, 12},
      {"login_count", "65536", [](const UserRecord& u) { return u.Calls; }, 65536},
      {"minutes_online_total_count", "100000", [](const UserRecord& u) { return u.MinutesOnline; }, 100000},
      {"ul_total_count", "3", [](const UserRecord& u) { return u.Uploads; }, 3},
      {"dl_total_count", "66000", [](const UserRecord& u) { return u.Downloads; }, 66000},
      {"ul_total_bytes", "1023", [](const UserRecord& u) { return u.UploadK; }, 0},
      {"ul_total_bytes", "1024", [](const UserRecord& u) { return u.UploadK; }, 1},
      {"ul_total_bytes", "5000000000", [](const UserRecord& u) { return u.UploadK; }, 4882812},
      {"dl_total_bytes", "4294968320", [](const UserRecord& u) { return u.DownloadK; }, 4194305},
      {"dl_total_bytes", "-1", [](const UserRecord& u) { return u.DownloadK; }, -1},  // rounded down
      {"dl_total_bytes", "9223372036854775807", [](const UserRecord& u) { return u.DownloadK; }, Largest / 1024},
      {"post_count", "garbage", [](const UserRecord& u) { return u.MessagesPosted; }, 0},
      {"login_count", "", [](const UserRecord& u) { return u.Calls; }, 0},
  };
  const Get every[] = {
      [](const UserRecord& u) { return u.MessagesPosted; }, [](const UserRecord& u) { return u.PrivateMailPosted; },
      [](const UserRecord& u) { return u.Calls; },          [](const UserRecord& u) { return u.MinutesOnline; },
      [](const UserRecord& u) { return u.Uploads; },        [](const UserRecord& u) { return u.Downloads; },
      [](const UserRecord& u) { return u.UploadK; },        [](const UserRecord& u) { return u.DownloadK; },
  };
  for (const Case& c : cases) {
    UserEntry entry = StartedUser();
    ApplyEnigmaProperty(*EnigmaPropertyNamed(c.Name), c.Value, entry);
    EXPECT_EQ(c.Read(entry.Record), c.Expected) << c.Name << " " << c.Value;
    // The sum includes the expected field, so it must equal Expected exactly: 70000 posts that
    // also landed in Calls would give 140000.
    std::int64_t others = 0;
    for (const Get get : every) others += get(entry.Record);
    EXPECT_EQ(others, c.Expected) << "only " << c.Name << " is set";
    EXPECT_TRUE(entry.Ranked);
    EXPECT_EQ(entry.Since, 0);
  }
}

TEST(EnigmaProperty, RanksEveryStatusButDisabledAndInactive) {
  // The status is read as an integer before it is compared, so "1.0", "01" and "1abc" count as 1,
  // and " 0" and "-0" as 0. Text without a number leaves the user ranked.
  struct Case {
    const char* Status;  // none: no row
    bool Ranked;
  } cases[] = {
      {nullptr, true}, {"0", false},  {"1", false},  {"2", true},    {"3", true},
      {"1.0", false},  {" 0", false}, {"-0", false}, {"01", false},  {"4", true},
      {"-1", true},    {"x", true},   {"", true},    {"2abc", true}, {"1abc", false},
  };
  for (const Case& c : cases) {
    UserEntry entry = StartedUser();
    if (c.Status != nullptr) ApplyEnigmaProperty(EnigmaProperty::AccountStatus, c.Status, entry);
    EXPECT_EQ(entry.Ranked, c.Ranked) << (c.Status ? c.Status : "no row");
  }
}

TEST(EnigmaProperty, TakesTheCreationTimeAsTheFirstOnTime) {
  UserEntry entry = StartedUser();
  ApplyEnigmaProperty(EnigmaProperty::AccountCreated, "2026-06-22T13:45:07.123Z", entry);
  EXPECT_EQ(entry.Since, 1782135907);
  // A time that cannot be read sets Since back to 0; the earlier value is not kept.
  ApplyEnigmaProperty(EnigmaProperty::AccountCreated, "not a time", entry);
  EXPECT_EQ(entry.Since, 0);
}

// A user's entry starts over, whatever the user before left in it.
TEST(EnigmaUser, StartsEveryEntryAfresh) {
  UserEntry entry;
  StartEnigmaUser(7, "first", entry);
  // These calls move the counter, the rank flag and the time off their start values, so a field
  // that the next start fails to reset shows up.
  ApplyEnigmaProperty(EnigmaProperty::PostCount, "5", entry);
  ApplyEnigmaProperty(EnigmaProperty::AccountStatus, "0", entry);
  ApplyEnigmaProperty(EnigmaProperty::AccountCreated, "2026-06-22", entry);
  StartEnigmaUser(8, "second", entry);
  EXPECT_EQ(entry.UserNumber, 8);
  EXPECT_EQ(entry.Record.Name, "second");
  EXPECT_EQ(entry.Record.MessagesPosted, 0);
  EXPECT_TRUE(entry.Ranked);
  EXPECT_EQ(entry.Since, 0);
}

TEST(EnigmaUser, NumbersTheUserByTheId) {
  // The id has 64 bits, the number 32. A larger id is clamped: 4294967298 is 2^32 + 2, and its low
  // 32 bits alone would give 2, another user's number.
  struct Case {
    std::int64_t Id;
    std::int32_t Number;
  } cases[] = {
      {2, 2}, {70000, 70000}, {2147483647, 2147483647}, {4294967298, 2147483647}, {0, 0}, {-5, -5},
  };
  for (const Case& c : cases) {
    UserEntry entry;
    StartEnigmaUser(c.Id, "x", entry);
    EXPECT_EQ(entry.UserNumber, c.Number) << c.Id;
  }
}

// The name as the bulletins show it (code page 437, '?' for what it lacks)
// and as the pages show it (UTF-8, made valid), both the first 36 characters.
std::string Repeated(std::string_view text, int times) {
  std::string repeated;
  for (int index = 0; index < times; ++index) repeated += text;
  return repeated;
}

TEST(EnigmaUser, KeepsTheFirst36CharactersOfTheNameInUtf8AndInCodePage437) {
  // The limit counts code points, not bytes: 36 emoji take 144 bytes and are kept. A combining
  // mark counts by itself, so 35 letters, an e and its mark make 37, and the mark is dropped. In
  // code page 437 each character that is lacking becomes one '?', however many bytes it had.
  struct Case {
    const char* What;
    std::string UserName;
    std::string Utf8;
    std::string Cp437;
  } cases[] = {
      {"ASCII", "Night Rider", "Night Rider", "Night Rider"},
      {"accented Latin", "Ren\u00E9e \u00C7elik", "Ren\u00E9e \u00C7elik",
       "Ren\x82"
       "e \x80"
       "elik"},
      {"box drawing and Greek", "\u2554\u03B1\u2557", "\u2554\u03B1\u2557", "\xC9\xE0\xBB"},
      {"CJK", "\u65E5\u672C\u8A9E\u30E6\u30FC\u30B6\u30FC", "\u65E5\u672C\u8A9E\u30E6\u30FC\u30B6\u30FC", "???????"},
      {"emoji", "cool \U0001F60E guy", "cool \U0001F60E guy", "cool ? guy"},
      {"combining marks", "Zoe\u0308 e\u0301", "Zoe\u0308 e\u0301", "Zoe? e?"},
      {"a control code", "esc\x1B[2J", "esc\x1B[2J", "esc?[2J"},
      {"broken UTF-8", "ab\xC3(\xF0\x9F\x98", "ab\uFFFD(\uFFFD", "ab?(?"},
      {"36 characters", std::string(36, 'M'), std::string(36, 'M'), std::string(36, 'M')},
      {"37 characters", std::string(36, 'M') + "X", std::string(36, 'M'), std::string(36, 'M')},
      {"37 emoji, 4 bytes each", Repeated("\U0001F600", 37), Repeated("\U0001F600", 36), std::string(36, '?')},
      {"40 CJK characters", Repeated("\u8A9E", 40), Repeated("\u8A9E", 36), std::string(36, '?')},
      {"a base letter and its mark cut apart", std::string(35, 'a') + "e\u0301", std::string(35, 'a') + "e",
       std::string(35, 'a') + "e"},
      {"empty", "", "", ""},
  };
  for (const Case& c : cases) {
    UserEntry entry;
    StartEnigmaUser(2, c.UserName, entry);
    EXPECT_EQ(entry.Record.Utf8Name.View(), c.Utf8) << c.What;
    EXPECT_EQ(entry.Record.Name.View(), c.Cp437) << c.What;
  }
}

}  // namespace
