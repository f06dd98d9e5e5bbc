/*
 * Checks how one Synchronet record becomes a UserEntry, in memory and without a file. A record of
 * either layout is built as a string, by the fixture or by hand, read through ReadTab or ReadDat
 * into a fresh entry, and compared with values worked out apart from the reader. The last two
 * tests turn to the file around the records: telling the layout and the record size from its first
 * bytes, and checking that a record ends its line.
 */
#include "userbase/synchronet_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/userbase/synchronet_fixture.h"

namespace {

using namespace synchronet_fixture;

// Where a count stops: 18446744073709551615 fits 64 bits only unsigned, so as a signed count this
// value is expected and not -1.
constexpr std::int64_t Most = std::numeric_limits<std::int64_t>::max();

// A view and no copy: the text has to live as long as the span is used, which a temporary does
// until the call is over.
std::span<const unsigned char> Bytes(const std::string& text) {
  return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

// Starts from a fresh entry, so nothing of an earlier record can stand in for a field. Callers
// look at the entry after their temporary line is gone, so its name has to be a copy.
UserEntry ReadTab(const std::string& line) {
  UserEntry user;
  ReadUserTabRecord(Bytes(line), user);
  return user;
}

UserEntry ReadDat(const std::string& record) {
  UserEntry user;
  ReadUserDatRecord(Bytes(record), user);
  return user;
}

// Every field holds a number of its own, so that reading a neighbour's
// field gives a wrong value.
TEST(UserTabRecord, ReadsEachMeasureFromItsOwnField) {
  std::map<int, std::string> fields;
  // Field 32 holds 32000103 and field 33 holds 33000106. Neighbours stay apart after the division
  // by 1024 too: fields 42 and 43 come to 41015 and 41992.
  for (int field = 0; field < 68; ++field) fields[field] = std::to_string(field * 1000003 + 7);
  fields[1] = "THE ALIAS";
  fields[2] = "Real Name";
  // Flags in hex, with neither bit 1 nor bit 40 set. The loop's 16000055, read as hex, has both
  // and would leave the user unranked.
  fields[16] = "20116";
  fields[31] = "20190101T000000Z";
  fields[47] = "PASSWORD";
  const UserEntry user = ReadTab(TabLine(2, fields));
  EXPECT_EQ(user.Record.Name.View(), "THE ALIAS");
  EXPECT_TRUE(user.Ranked);
  EXPECT_EQ(user.Since, 1546300800);
  EXPECT_EQ(user.Record.Calls, 32 * 1000003 + 7);
  EXPECT_EQ(user.Record.MinutesOnline, 34 * 1000003 + 7);
  EXPECT_EQ(user.Record.MessagesPosted, 37 * 1000003 + 7);
  EXPECT_EQ(user.Record.PrivateMailPosted, 38 * 1000003 + 7 + 39 * 1000003 + 7) << "e-mail and feedback";
  EXPECT_EQ(user.Record.UploadK, (42 * 1000003 + 7) / 1024);
  EXPECT_EQ(user.Record.Uploads, 43 * 1000003 + 7);
  EXPECT_EQ(user.Record.DownloadK, (44 * 1000003 + 7) / 1024);
  EXPECT_EQ(user.Record.Downloads, 45 * 1000003 + 7);
  EXPECT_TRUE(user.Record.Utf8Name.Empty()) << "Synchronet keeps code page 437";
}

// The same at user.dat's offsets, the bytes between the fields noise.
TEST(UserDatRecord, ReadsEachMeasureAtItsOffset) {
  // The noise is no digit, decimal or hex, so a number read from a gap comes out as 0.
  std::string record(834, 'x');
  record[832] = '\r';
  record[833] = '\n';
  // Writes exactly `width` bytes, the value and then ETX, so the record keeps its 834 bytes and
  // the later offsets hold. The value must not be longer than the width, or the subtraction wraps
  // round.
  const auto put = [&](std::size_t offset, std::string_view value, std::size_t width) {
    record.replace(offset, width, std::string(value) + std::string(width - value.size(), '\x03'));
  };
  put(0, "THE ALIAS", 25);
  put(362, "5c2aad80", 8);  // first on, 2019-01-01
  put(388, "11111", 5);
  put(398, "22222", 5);
  // Posts, e-mail and feedback lie side by side: the digits from 418 on are 33333444445555, and
  // only the width of five keeps posts at 33333.
  put(418, "33333", 5);
  put(423, "44444", 5);
  put(428, "5555", 5);
  put(445, "6666666666", 10);
  put(455, "7777", 5);
  put(460, "888888888", 10);
  put(470, "9999", 5);
  put(538, "20116", 8);
  put(610, "PASSWORD", 40);
  const UserEntry user = ReadDat(record);
  EXPECT_EQ(user.Record.Name.View(), "THE ALIAS");
  EXPECT_TRUE(user.Ranked);
  EXPECT_EQ(user.Since, 1546300800);
  EXPECT_EQ(user.Record.Calls, 11111);
  EXPECT_EQ(user.Record.MinutesOnline, 22222);
  EXPECT_EQ(user.Record.MessagesPosted, 33333);
  EXPECT_EQ(user.Record.PrivateMailPosted, 44444 + 5555);
  EXPECT_EQ(user.Record.UploadK, 6666666666 / 1024);
  EXPECT_EQ(user.Record.Uploads, 7777);
  EXPECT_EQ(user.Record.DownloadK, 888888888 / 1024);
  EXPECT_EQ(user.Record.Downloads, 9999);
}

TEST(SynchronetRecords, RanksNeitherDeletedNorInactiveUsers) {
  // The flags are hex, and either of bits 1 and 40 takes a user out of the lists: 20117 is 20116
  // with bit 1, 20156 is 20116 with bit 40, while 40000 is another bit. Text that starts with no
  // hex digit counts as no flags; 1x counts as 1.
  struct Case {
    const char* Misc;
    bool Ranked;
  } cases[] = {
      {"0", true},      {"", true},          {"20116", true}, {"2", true},   {"40000", true},
      {"zz", true},     {"1", false},        {"40", false},   {"41", false}, {"20117", false},
      {"20156", false}, {"FFFFFFFF", false}, {"ffff", false}, {"1x", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadTab(TabUser(2, "SOMEONE", {{16, c.Misc}})).Ranked, c.Ranked) << "user.tab [" << c.Misc << "]";
    const std::string misc = std::string(c.Misc) + std::string(8 - std::string_view(c.Misc).size(), '\x03');
    EXPECT_EQ(ReadDat(DatUser("SOMEONE", {{538, misc}})).Ranked, c.Ranked) << "user.dat [" << c.Misc << "]";
  }
}

// Counts kept whole past 16 and 32 bits; Synchronet's reading of numbers:
// the leading digits, anything else 0.
TEST(UserTabRecord, ReadsNumbersByTheirLeadingDigits) {
  // Posts and bytes meet their limits differently. 18446744073709551615 as posts stops at Most,
  // but as bytes it is divided by 1024 while still unsigned and gives 18014398509481983; cut to
  // Most first, it would give 9007199254740991. The row of nines, too long for 64 bits, gives the
  // same two results.
  struct Case {
    const char* Text;
    std::int64_t Count;      // as posts
    std::int64_t Kilobytes;  // the same text as bytes uploaded
  } cases[] = {
      {"0", 0, 0},
      {"7", 7, 0},
      {"1023", 1023, 0},
      {"1024", 1024, 1},
      {"65535", 65535, 63},
      {"65536", 65536, 64},
      {"4294967295", 4294967295, 4194303},
      {"4294967296", 4294967296, 4194304},
      {"12345678", 12345678, 12056},
      {"123456789", 123456789, 120563},
      {"1234567890123456", 1234567890123456, 1205632705198},
      {"12345678901234567", 12345678901234567, 12056327051986},
      {"18446744073709551615", Most, 18014398509481983},
      {"99999999999999999999999", Most, 18014398509481983},
      {"12abc", 12, 0},
      {"00042", 42, 0},
      {"abc", 0, 0},
      {"", 0, 0},
      {"-5", 0, 0},
      {" 5", 0, 0},
      {"1e5", 1, 0},
      {"0x10", 0, 0},
  };
  for (const Case& c : cases) {
    const UserEntry user = ReadTab(TabUser(2, "COUNTER", {{37, c.Text}, {42, c.Text}}));
    EXPECT_EQ(user.Record.MessagesPosted, c.Count) << "[" << c.Text << "]";
    EXPECT_EQ(user.Record.UploadK, c.Kilobytes) << "[" << c.Text << "]";
  }
}

// Every length a count can have, in each layout as wide as its field
// allows: a count is read one way up to seven digits and another past them.
TEST(SynchronetRecords, ReadsCountsOfEveryLength) {
  // Twenty digits, above Most but below the unsigned limit: std::stoull takes every prefix without
  // throwing, and only the full length makes the expected count stop at Most.
  const std::string digits = "12345678909876543210";
  for (std::size_t length = 1; length <= digits.size(); ++length) {
    const std::string text = digits.substr(0, length);
    const std::uint64_t exact = std::stoull(text);
    const auto count = static_cast<std::int64_t>(std::min<std::uint64_t>(exact, Most));
    const auto kilobytes = static_cast<std::int64_t>(exact / 1024);
    const UserEntry tab = ReadTab(TabUser(2, "COUNTER", {{37, text}, {42, text}}));
    EXPECT_EQ(tab.Record.MessagesPosted, count) << "user.tab [" << text << "]";
    EXPECT_EQ(tab.Record.UploadK, kilobytes) << "user.tab [" << text << "]";
    // The width must be at least `length`, which the two conditions below see to; the unsigned
    // subtraction would wrap round otherwise.
    const auto etx = [&](std::size_t width) { return text + std::string(width - length, '\x03'); };
    if (length <= 5) {
      EXPECT_EQ(ReadDat(DatUser("COUNTER", {{418, etx(5)}})).Record.MessagesPosted, count)
          << "user.dat [" << text << "]";
    }
    if (length <= 10) {
      EXPECT_EQ(ReadDat(DatUser("COUNTER", {{445, etx(10)}})).Record.UploadK, kilobytes) << "user.dat [" << text << "]";
    }
  }
}

// The TABs are looked for 64 bytes at a time: the fields read are the same
// wherever their TABs fall among those steps, with steps that hold no TAB
// at all before MISC and among the counts.
TEST(UserTabRecord, ReadsTheFieldsWhereverTheirTabsFall) {
  // MISC 41 has both bits that unrank a user, so a reader that lost its place and found an empty
  // field here would show.
  std::map<int, std::string> fields{{1, "PLACED"}, {16, "41"}, {31, "20190101T000000Z"}};
  for (int field = 32; field <= 45; ++field) fields[field] = std::to_string(field * 1013 + 7);
  const auto expectRead = [](const std::map<int, std::string>& placed, const std::string& what) {
    const UserEntry user = ReadTab(TabLine(2, placed));
    EXPECT_EQ(user.Record.Name.View(), "PLACED") << what;
    EXPECT_FALSE(user.Ranked) << what;
    EXPECT_EQ(user.Since, 1546300800) << what;
    EXPECT_EQ(user.Record.Calls, 32 * 1013 + 7) << what;
    EXPECT_EQ(user.Record.MinutesOnline, 34 * 1013 + 7) << what;
    EXPECT_EQ(user.Record.MessagesPosted, 37 * 1013 + 7) << what;
    EXPECT_EQ(user.Record.PrivateMailPosted, 38 * 1013 + 7 + 39 * 1013 + 7) << what;
    EXPECT_EQ(user.Record.UploadK, (42 * 1013 + 7) / 1024) << what;
    EXPECT_EQ(user.Record.Uploads, 43 * 1013 + 7) << what;
    EXPECT_EQ(user.Record.DownloadK, (44 * 1013 + 7) / 1024) << what;
    EXPECT_EQ(user.Record.Downloads, 45 * 1013 + 7) << what;
  };
  // Unread fields of every length before the alias, MISC, the first-on
  // time and DLS move each field read past every place in a step.
  for (const int filler : {0, 2, 17, 30, 40}) {
    // Lengths up to 130 span more than two steps, so the TABs behind the filler also move on into
    // later steps. Field 0 is filled with digits, being the record's number.
    for (std::size_t length = 0; length <= 130; ++length) {
      std::map<int, std::string> placed = fields;
      placed[filler] = std::string(length, filler == 0 ? '7' : 'f');
      expectRead(placed, "field " + std::to_string(filler) + " of " + std::to_string(length) + " bytes");
    }
  }
  std::map<int, std::string> longFields = fields;
  longFields[5] = std::string(200, 'a');
  longFields[35] = std::string(150, '5');
  expectRead(longFields, "steps without a TAB");
}

TEST(UserTabRecord, AddsFeedbackToEMailWithoutWrapping) {
  // Each field alone already reaches Most, so the sum has to stay there; two such counts added as
  // signed numbers would overflow.
  const UserEntry user = ReadTab(TabUser(2, "WRITER", {{38, "18446744073709551615"}, {39, "18446744073709551615"}}));
  EXPECT_EQ(user.Record.PrivateMailPosted, Most);
}

// 3.20's pre-releases wrote byte counts of more than ten digits as an
// estimate, which Synchronet reads as the 1024-based size it stands for.
TEST(UserDatRecord, ReadsByteCountsAndTheirEstimates) {
  // A number with a unit is a size in powers of 1024: 10.1G is 10.1 * 1048576 = 10590617.6
  // kilobytes, cut to 10590617. A space before the unit and a small letter are accepted. Without a
  // unit the number is plain bytes, so "2." is two bytes; .5G starts with no digit and reads as 0.
  struct Case {
    const char* Text;
    std::int64_t Kilobytes;
  } cases[] = {
      {"0", 0},
      {"1023", 0},
      {"2048", 2},
      {"9999999999", 9765624},
      {"10.1G", 10590617},  // 10.1 * 2^30 = 10844792422.4 bytes
      {"10.1g", 10590617},
      {"7.5 G", 7864320},
      {"1.5T", 1610612736},
      {"512K", 512},
      {"3M", 3072},
      {"2.", 0},
      {"123abc", 0},
      {"abc", 0},
      {"", 0},
      {".5G", 0},
  };
  for (const Case& c : cases) {
    const std::string text = std::string(c.Text) + std::string(10 - std::string_view(c.Text).size(), '\x03');
    const UserEntry user = ReadDat(DatUser("BYTES", {{445, text}, {460, text}}));
    EXPECT_EQ(user.Record.UploadK, c.Kilobytes) << "[" << c.Text << "]";
    EXPECT_EQ(user.Record.DownloadK, c.Kilobytes) << "[" << c.Text << "]";
  }
}

TEST(UserDatRecord, EndsAFieldAtEtxCrOrLf) {
  // What follows an end mark stays unread even where it looks like more of the value: 5, LF, 6 is
  // 5 and not 56. The alias of 25 letters and the count 65535 fill their fields, so only the width
  // ends them.
  struct Case {
    std::string Alias;
    std::string Calls;  // five bytes
    const char* Name;
    std::int64_t Count;
  } cases[] = {
      {"SHORT\x03\x03", "12\x03\x03\x03", "SHORT", 12},
      {"CR\rLATER", "3\r4\x03\x03", "CR", 3},
      {"LF\nLATER", "5\n6\x03\x03", "LF", 5},
      {"ABCDEFGHIJKLMNOPQRSTUVWXY", "65535", "ABCDEFGHIJKLMNOPQRSTUVWXY", 65535},
      {"", "99999", "", 99999},
  };
  for (const Case& c : cases) {
    const UserEntry user = ReadDat(DatUser("", {{0, c.Alias}, {388, c.Calls}}));
    EXPECT_EQ(user.Record.Name.View(), c.Name);
    EXPECT_EQ(user.Record.Calls, c.Count) << c.Name;
  }
  // The alias's 25 bytes, whatever follows them.
  EXPECT_EQ(ReadDat(DatUser(std::string(25, 'N') + "Real Name")).Record.Name.View(), std::string(25, 'N'));
}

// The bytes as they stand: code page 437 above 127, control codes too.
TEST(SynchronetRecords, KeepsTheAliasBytesAndCutsThemTo36) {
  const std::string longest(36, 'L');
  // The second row's literal is split after \x01 because a hex escape takes in the hex digits that
  // follow it and would swallow the B and E of BELL.
  struct Case {
    std::string Alias;
    std::string Name;
  } cases[] = {
      {"J\x99RG M\x9aLLER", "J\x99RG M\x9aLLER"},
      {"\x01"
       "BELL\x07\x1b[2J\x7f\xff",
       "\x01"
       "BELL\x07\x1b[2J\x7f\xff"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXY", "ABCDEFGHIJKLMNOPQRSTUVWXY"},
      {longest + "CUT", longest},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadTab(TabUser(2, c.Alias)).Record.Name.View(), c.Name);
    // user.dat has 25 bytes for the alias, and a longer one would run over the bytes behind it, so
    // user.tab alone shows the cut to 36.
    if (c.Alias.size() <= 25) {
      EXPECT_EQ(ReadDat(DatUser(c.Alias)).Record.Name.View(), c.Name);
    }
  }
}

TEST(UserTabRecord, ReadsTheFirstOnTimeAsUnixSeconds) {
  // Times are UTC: the last second of 29 February 2024 is 1709251199. Text that breaks the form,
  // by dashes, month 13, hour 25, a missing Z or a letter, gives 0, the same as an empty field.
  struct Case {
    const char* Text;
    std::int64_t Seconds;
  } cases[] = {
      {"20190101T000000Z", 1546300800}, {"20240229T235959Z", 1709251199},
      {"19700101T000001Z", 1},          {"", 0},
      {"2019-01-01T00:00Z", 0},         {"20191301T000000Z", 0},
      {"20190101T250000Z", 0},          {"20190101T000000", 0},
      {"2019010xT000000Z", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadTab(TabUser(2, "TIMED", {{31, c.Text}})).Since, c.Seconds) << "[" << c.Text << "]";
  }
  EXPECT_EQ(ReadDat(DatUser("TIMED", {{362, "5c2aad80"}})).Since, 1546300800);
  EXPECT_EQ(ReadDat(DatUser("NEVER")).Since, 0);
}

// Older 3.20 builds wrote fewer fields; a line cut anywhere reads the
// fields it has and the rest as empty.
TEST(UserTabRecord, ReadsMissingTrailingFieldsAsEmpty) {
  std::map<int, std::string> fields{{1, "OLDER"}, {16, "0"}};
  for (int field = 32; field <= 45; ++field) fields[field] = std::to_string(field);
  // Fields counts from field 0: with 46 the last one is 45, downloads; with 45 that one is missing
  // and reads 0. With 17 the line stops after MISC, with 2 after the alias.
  struct Case {
    int Fields;
    std::int64_t Calls;
    std::int64_t Downloads;
  } cases[] = {{68, 32, 45}, {65, 32, 45}, {64, 32, 45}, {46, 32, 45}, {45, 32, 0}, {40, 32, 0}, {17, 0, 0}, {2, 0, 0}};
  for (const Case& c : cases) {
    const UserEntry user = ReadTab(TabLine(2, fields, c.Fields));
    EXPECT_EQ(user.Record.Name.View(), "OLDER") << c.Fields;
    EXPECT_EQ(user.Record.Calls, c.Calls) << c.Fields;
    EXPECT_EQ(user.Record.Downloads, c.Downloads) << c.Fields;
  }
  // Without TAB padding, the last field runs to the line's end.
  std::string unpadded = "2\tNO PADDING";
  // 36 TABs lead from the alias in field 1 to field 37, posts, which the line feed ends in place
  // of a TAB.
  for (int field = 1; field < 37; ++field) unpadded += '\t';
  unpadded += "77\n";
  const UserEntry user = ReadTab(unpadded);
  EXPECT_EQ(user.Record.Name.View(), "NO PADDING");
  EXPECT_EQ(user.Record.MessagesPosted, 77);
  EXPECT_EQ(user.Record.Calls, 0);
  // Nothing at all.
  EXPECT_EQ(ReadTab("\n").Record.Calls, 0);
  EXPECT_EQ(ReadTab("").Record.Name.View(), "");
}

TEST(SynchronetShape, TellsTheLayoutsApartByTheFirstRecord) {
  const std::string tab = TabUser(1, "SYSOP");
  const std::string dat = DatUser("SYSOP");
  std::string datWithTab = dat;
  // One TAB is enough to rule out user.dat; the line is then held to user.tab's rule, and SYSOP is
  // no number.
  datWithTab[100] = '\t';
  // The record size is the place of the first line feed plus one: 1000, 2000 or 834. The search is
  // bounded, so the line of 70003 bytes is reported as having no line feed although it ends in
  // one.
  struct Case {
    const char* What;
    std::string Head;
    std::optional<SynchronetLayout> Layout;
    std::size_t RecordSize;
    const char* Problem;
  } cases[] = {
      {"user.tab", tab + tab, SynchronetLayout::UserTab, 1000, ""},
      {"one user.tab record", tab, SynchronetLayout::UserTab, 1000, ""},
      {"a wider user.tab", TabLine(1, {{1, "SYSOP"}}, 68, 2000), SynchronetLayout::UserTab, 2000, ""},
      {"user.dat", dat + dat, SynchronetLayout::UserDat, 834, ""},
      {"one user.dat record", dat, SynchronetLayout::UserDat, 834, ""},
      {"empty", "", std::nullopt, 0, "holds no record: not a user.tab or user.dat"},
      {"no line end", std::string(5000, 'x'), std::nullopt, 0,
       "its first record ends in no line feed: not a user.tab or user.dat"},
      {"a Telegard file", std::string("\x09SOME USER") + std::string(2080, '\0'), std::nullopt, 0,
       "its first record ends in no line feed: not a user.tab or user.dat"},
      {"a text file", "hello world\nsecond line\n", std::nullopt, 0,
       "its first line is no tab-separated record that starts with its number: not a user.tab or user.dat"},
      {"no number first", "SYSOP\t1\t\n", std::nullopt, 0,
       "its first line is no tab-separated record that starts with its number: not a user.tab or user.dat"},
      {"a user.dat cut short", dat.substr(0, 800), std::nullopt, 0,
       "its first record ends in no line feed: not a user.tab or user.dat"},
      {"a user.dat with a TAB", datWithTab, std::nullopt, 0,
       "its first line is no tab-separated record that starts with its number: not a user.tab or user.dat"},
      {"a line past 64 KB", "1\t" + std::string(70000, 'x') + "\n", std::nullopt, 0,
       "its first record ends in no line feed: not a user.tab or user.dat"},
  };
  for (const Case& c : cases) {
    std::string problem;
    const std::optional<SynchronetShape> shape = SynchronetShapeOf(Bytes(c.Head), problem);
    // Fatal, because the branch below reads *c.Layout, which is there only if the two agree.
    ASSERT_EQ(shape.has_value(), c.Layout.has_value()) << c.What << ": " << problem;
    if (shape) {
      EXPECT_EQ(shape->Layout, *c.Layout) << c.What;
      EXPECT_EQ(shape->RecordSize, c.RecordSize) << c.What;
    } else {
      EXPECT_EQ(problem, c.Problem) << c.What;
    }
  }
}

TEST(SynchronetShape, ChecksEachRecordsLineEnd) {
  const SynchronetShape tab{SynchronetLayout::UserTab, 1000};
  const SynchronetShape dat{SynchronetLayout::UserDat, 834};
  std::string line = TabUser(2, "LINE");
  EXPECT_TRUE(EndsItsLine(tab, Bytes(line)));
  line[999] = '\t';
  EXPECT_FALSE(EndsItsLine(tab, Bytes(line)));
  std::string record = DatUser("RECORD");
  EXPECT_TRUE(EndsItsLine(dat, Bytes(record)));
  // The line feed at 833 is still in place: user.dat needs the CR before it as well.
  record[832] = '\x03';
  EXPECT_FALSE(EndsItsLine(dat, Bytes(record)));
  EXPECT_FALSE(EndsItsLine(tab, Bytes(line.substr(0, 500))));
}

}  // namespace
