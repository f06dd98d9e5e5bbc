/*
 * Builds Mystic users.dat files byte by byte in temporary folders and checks what the reader hands
 * out from them in both record layouts. Small helpers make the bytes of one record or one
 * mystic.dat; the MysticBase fixture writes them, opens the base through OpenUserBase and collects
 * the walk as Walked values. The tests of refusals run a probe process instead, since there the
 * exit code and the printed line are what is checked. The environment variable mysticbbs can
 * decide which layout is taken, so the fixture clears it for the length of a test.
 */
#include "userbase/mystic_source.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

#include "ranking/rank_tables.h"
#include "ranking/ranking_pass.h"
#include "tests/ranking/probe.h"
#include "tests/support/temp_dir.h"
#include "tests/userbase/record_bytes.h"
#include "userbase/user_bases.h"

namespace {

// RecUser of Mystic's records.pas (1.10) and records.112 (1.12): 1536 bytes,
// packed, little-endian; user k+1 at record k.
constexpr std::size_t RecordSize = 1536;
// Both offsets hold for either layout, so they stand outside Layout and User writes them the same
// way whichever layout it is given.
constexpr std::size_t PermIdx = 0;
constexpr std::size_t Flags = 4;

// The members after Version share one type, so a swapped pair in the initialisers below still
// compiles; their order here must match the order of the numbers there.
struct Layout {
  const char* Version;  // as mystic.dat's DataChanged names it
  std::size_t Handle;   // String[30]
  std::size_t RealName;
  std::size_t Calls;  // LongInt
  std::size_t DLs;    // Word
  std::size_t DLk;
  std::size_t ULs;
  std::size_t ULk;
  std::size_t Posts;
  std::size_t Emails;
  std::size_t TimeLeft;
  std::size_t TimeBank;
};
// A String[30] takes 31 bytes, its length byte and thirty characters, so the real name starts 31
// past the handle: 8 + 31 = 39 here and 109 + 31 = 140 in the layout below.
constexpr Layout Mystic110{"1.10 A11", 8, 39, 1052, 1058, 1062, 1070, 1074, 1078, 1082, 1086, 1090};
// The handle's length byte at 109 falls on noise in a 1.10 record, and the one at 8 on noise in a
// 1.12 record. Noise is 0x5A, or 90, more than the 30 a String[30] can hold, so a record from User
// looks whole in its own layout alone.
constexpr Layout Mystic112{"1.12 A46", 109, 140, 1243, 1249, 1253, 1261, 1265, 1269, 1273, 1277, 1279};

// An ordinary user: counters zero, no flags; the rest noise, today's time
// left and the time bank too, which are no minutes online.
RecordBytes User(const Layout& layout, std::string_view handle, std::int32_t permanentId = 7) {
  RecordBytes record(RecordSize);
  record.Number(PermIdx, 4, permanentId).Number(Flags, 4, 0);
  // The real name is the same for each user and unlike the handles the tests give, so a reader
  // that took it for the name would fail the name checks.
  record.ShortString(layout.Handle, 30, handle).ShortString(layout.RealName, 30, "REAL NAME");
  for (const std::size_t field : {layout.Calls, layout.DLk, layout.ULs, layout.ULk, layout.Posts, layout.Emails}) {
    record.Number(field, 4, 0);
  }
  // Two bytes, since DLs is a Word; four would also clear the two noise bytes after it, and a
  // reader taking DLs as 32 bits would then still see the right value.
  record.Number(layout.DLs, 2, 0);
  return record;
}

// Fits both layouts: a handle at each place, so only mystic.dat can tell.
RecordBytes Ambiguous(std::string_view handle110, std::string_view handle112) {
  RecordBytes record = User(Mystic110, handle110);
  // The second pair lies at 109 to 170, clear of the first at 8 to 69, so both handles survive.
  // Its length bytes replace the noise there, and an empty real name is enough to let the 1.12
  // reading fit too.
  record.ShortString(Mystic112.Handle, 30, handle112).ShortString(Mystic112.RealName, 30, "");
  return record;
}

// With 99999 posts and calls the sysop would lead the top lists of the small bases ranked below if
// user 1 were let through, so a slip shows in the names.
std::string Sysop(const Layout& layout) {
  return User(layout, "SYSOP", 1).Number(layout.Posts, 4, 99999).Number(layout.Calls, 4, 99999).Bytes();
}

// A data path of its own, the layout's version only where a test writes it.
std::string DataChanged(std::string_view text) {
  // A Pascal string in a field of 200 bytes: "1.10 A11" gives the length byte 8, eight characters
  // and 191 zeros. The text must stay under 200 characters, or the resize cuts it while the length
  // byte still counts it.
  std::string field(1, static_cast<char>(text.size()));
  field += text;
  field.resize(200, '\0');
  return field;
}

// Each test gets a fresh folder and an environment without mysticbbs, whatever the shell that runs
// the tests has set; TearDown brings the outer value back.
class MysticBase : public ::testing::Test {
 protected:
  void SetUp() override {
    // The value is copied into a string before unsetenv, since the pointer from getenv need not
    // outlive a change of the environment.
    if (const char* outer = std::getenv("mysticbbs")) saved_ = outer;
    unsetenv("mysticbbs");
    dir_.MakeDirectory("mystic/data");
  }
  void TearDown() override {
    if (saved_) {
      setenv("mysticbbs", saved_->c_str(), 1);
    } else {
      // With no outer value there is nothing to put back, yet a variable set during the test still
      // has to go.
      unsetenv("mysticbbs");
    }
  }
  // mystic/data/users.dat, and mystic/mystic.dat naming the layout's version.
  void Write(const std::string& users, std::optional<std::string> version = std::nullopt) {
    dir_.Write("mystic/data/users.dat", users);
    if (version) dir_.Write("mystic/mystic.dat", DataChanged(*version));
  }
  std::vector<Walked> Walk() {
    const std::unique_ptr<UserSource> users = OpenUserBase({UserBaseKind::Mystic, dir_.File("mystic/data/users.dat")});
    EXPECT_FALSE(users->Problem());
    // EXPECT only records the failure, and a function with a result cannot use ASSERT, so this
    // return keeps a refused base from being walked.
    if (users->Problem()) return {};
    return WalkSource(*users);
  }
  TempDir dir_;
  std::optional<std::string> saved_;
};

// One user per field in each layout, the other counted fields zero. The
// 32-bit counters pass 65,535 and keep their sign; DLs is a Word, and
// kilobytes of more than 2^32 bytes stay whole.
TEST_F(MysticBase, ReadsEachFieldAtItsOffsetInBothLayouts) {
  for (const Layout* layout : {&Mystic110, &Mystic112}) {
    SCOPED_TRACE(layout->Version);
    struct Field {
      const char* Name;
      std::size_t Offset;
      std::size_t Width;
      std::int64_t Value;
      Measure Counts;
    } fields[] = {
        {"POSTS", layout->Posts, 4, 70000, Measure::MessagesPosted},
        {"EMAILS", layout->Emails, 4, 0x12345, Measure::PrivateMailPosted},
        {"ULS", layout->ULs, 4, 100000, Measure::Uploads},
        {"DLS", layout->DLs, 2, 65535, Measure::Downloads},
        {"ULK", layout->ULk, 4, -2, Measure::UploadK},
        {"DLK", layout->DLk, 4, 5000000, Measure::DownloadK},
        {"CALLS", layout->Calls, 4, 2147483647, Measure::Calls},
    };
    std::string file = Sysop(*layout);
    // Raised by 3 before each user, so the ids run 13, 16, 19 up to 31 while the user numbers run
    // 2 to 8. The two ranges share no value, and a reader that mixed them up would fail.
    std::int32_t permanentId = 10;
    for (const Field& field : fields) {
      // Number keeps the low bytes only: -2 becomes FE FF FF FF and must come back signed, while
      // 65535 fills DLs as FF FF and must not come back as -1.
      file += User(*layout, field.Name, permanentId += 3).Number(field.Offset, field.Width, field.Value).Bytes();
    }
    Write(file, layout->Version);
    const std::vector<Walked> walked = Walk();
    ASSERT_EQ(walked.size(), std::size(fields));
    for (std::size_t user = 0; user < std::size(fields); ++user) {
      const Field& field = fields[user];
      EXPECT_EQ(walked[user].Name, field.Name);
      EXPECT_EQ(walked[user].Number, static_cast<std::int32_t>(user + 2)) << "user k+1 at record k";
      EXPECT_EQ(walked[user].Since, 13 + 3 * static_cast<std::int64_t>(user)) << "the permanent id";
      EXPECT_TRUE(walked[user].Ranked);
      for (const Measure measure : CountedMeasures) {
        // Count is a pointer to a member of UserRecord, which lets one loop check the counted
        // measures in turn: the field written must show its value and the others zero, so a value
        // that also lands in a neighbour's place fails.
        EXPECT_EQ(walked[user].Record.*DefinitionOf(measure).Count, measure == field.Counts ? field.Value : 0)
            << "measure " << static_cast<int>(measure) << " of the user with " << field.Name;
      }
    }
  }
}

// Neither version keeps lifetime minutes: their lists say so, in every
// form the lists take.
TEST_F(MysticBase, KeepsNoMinutesOnline) {
  // The 999 sits in TimeLeft, where a reader taking it for minutes online would pick it up. The
  // single post lets the user stand in list 1.
  Write(Sysop(Mystic112) +
            User(Mystic112, "ONLINE A LOT").Number(Mystic112.TimeLeft, 2, 999).Number(Mystic112.Posts, 4, 1).Bytes(),
        "1.12 A46");
  EXPECT_EQ(RankUserBase({UserBaseKind::Mystic, dir_.File("mystic/data/users.dat")}).Walked, 1);
  for (int number = 1; number <= RankListCount; ++number) {
    // Lists come in pairs, the top at the odd number and the lowest at the even one after it, so
    // the one missing measure takes out both 7 and 8.
    EXPECT_EQ(Rankings.Lists[number].Kept, number != 7 && number != 8) << number;
  }
  EXPECT_EQ(NotKeptText(7), "This BBS keeps no count of minutes online");
  EXPECT_EQ(Rankings.Lists[1].Names[1], "ONLINE A LOT");
}

// Three bits put a user out of the ranking: 0x0004, 0x0010 and 0x0100. The other single bits
// listed do not, and in a mix one of the three is enough: 0x000C contains 0x0004 and is out, while
// 0x0041 contains none of them and is in.
TEST_F(MysticBase, LeavesOutDeletedUsersNetworkAccountsAndThoseLeftOutOfTheCallStats) {
  struct Case {
    std::uint32_t Flags;
    bool Ranked;
  } cases[] = {
      {0x0000, true}, {0x0001, true},  {0x0002, true}, {0x0004, false},     {0x0008, true}, {0x0010, false},
      {0x0020, true}, {0x0040, true},  {0x0080, true}, {0x0100, false},     {0x0400, true}, {0x0800, true},
      {0x1000, true}, {0x000C, false}, {0x0041, true}, {0xFFFFFFFF, false},
  };
  std::string file = Sysop(Mystic110);
  for (const Case& c : cases)
    file += User(Mystic110, "FLAGGED").Number(Flags, 4, c.Flags).Number(Mystic110.Posts, 4, 3).Bytes();
  Write(file, "1.10 A11");
  const std::vector<Walked> walked = Walk();
  ASSERT_EQ(walked.size(), std::size(cases));
  // Users out of the ranking are still handed out with their counts, so the numbers run on without
  // a gap whatever the flags of those before.
  for (std::size_t index = 0; index < walked.size(); ++index) {
    EXPECT_EQ(walked[index].Ranked, cases[index].Ranked) << std::hex << cases[index].Flags;
    EXPECT_EQ(walked[index].Record.MessagesPosted, 3);
    EXPECT_EQ(walked[index].Number, static_cast<std::int32_t>(index + 2));
  }
}

TEST_F(MysticBase, ReadsHandlesAsTheyStandCutToTheirThirtyCharacters) {
  // Exactly thirty characters, 26 letters and 4 digits, the most a String[30] holds, so a reader
  // that loses the last one or runs into the next field shows.
  const std::string thirty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
  std::string file = Sysop(Mystic112);
  file += User(Mystic112, thirty).Bytes();
  // The two high bytes must come back unchanged, with no conversion to another character set. Each
  // escape ends at the R or L after it, as neither is a hex digit.
  file += User(Mystic112, "J\x99RG M\x9aLLER").Bytes();
  file += User(Mystic112, "").Bytes();
  // Only the length byte is damaged and the thirty characters stay, so a reader that went by 255
  // would run on into the real name.
  RecordBytes damaged = User(Mystic112, thirty);
  damaged.Number(Mystic112.Handle, 1, 255);  // a length past the field: the field's 30
  file += damaged.Bytes();
  Write(file, "1.12 A46");
  const std::vector<Walked> walked = Walk();
  ASSERT_EQ(walked.size(), 4u);
  EXPECT_EQ(walked[0].Name, thirty);
  EXPECT_EQ(walked[1].Name, "J\x99RG M\x9aLLER");
  EXPECT_EQ(walked[2].Name, "");
  EXPECT_EQ(walked[3].Name, thirty);
}

// The sysop is user 1 at record 0; a base of the sysop alone ranks no one.
TEST_F(MysticBase, NeverHandsOutTheSysop) {
  Write(Sysop(Mystic110), "1.10 A11");
  EXPECT_TRUE(Walk().empty());
  EXPECT_EQ(RankUserBase({UserBaseKind::Mystic, dir_.File("mystic/data/users.dat")}).Walked, 0);
  EXPECT_EQ(Rankings.Lists[1].Names[1], "None");
}

// Offered, the sysop comes first as user 1, still left out of the lists
// when deleted.
TEST_F(MysticBase, HandsOutTheSysopFirstWhenOffered) {
  struct Case {
    bool Offered;
    std::uint32_t SysopFlags;
    std::vector<std::int32_t> Numbers;
    bool SysopRanked;
  } cases[] = {
      {false, 0x00, {2}, false},
      {true, 0x00, {1, 2}, true},
      {true, 0x04, {1, 2}, false},
  };
  for (const Layout* layout : {&Mystic110, &Mystic112}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(layout->Version) + (c.Offered ? " offered" : "") + " flags " +
                   std::to_string(c.SysopFlags));
      // The sysop is built here and not by Sysop, because this test needs flags and a post count
      // of its own; 0x04 is the flag that marks it deleted.
      Write(User(*layout, "SYSOP", 1).Number(Flags, 4, c.SysopFlags).Number(layout->Posts, 4, 99).Bytes() +
                User(*layout, "USER").Number(layout->Posts, 4, 5).Bytes(),
            layout->Version);
      UserBaseChoice choice{UserBaseKind::Mystic, dir_.File("mystic/data/users.dat")};
      choice.OfferSysop = c.Offered;
      const std::unique_ptr<UserSource> users = OpenUserBase(choice);
      ASSERT_FALSE(users->Problem());
      const std::vector<Walked> walked = WalkSource(*users);
      ASSERT_EQ(walked.size(), c.Numbers.size());
      for (std::size_t index = 0; index < walked.size(); ++index) {
        EXPECT_EQ(walked[index].Number, c.Numbers[index]);
      }
      if (c.Offered) {
        EXPECT_EQ(walked.front().Name, "SYSOP");
        EXPECT_EQ(walked.front().Ranked, c.SysopRanked);
        EXPECT_EQ(walked.front().Record.MessagesPosted, 99);
      }
      EXPECT_EQ(walked.back().Name, "USER");
    }
  }
}

// FIRST is user 2 and SECOND user 3, with equal counts throughout. The earlier number wins in the
// top list and in the lowest one, so the order is not simply turned round between lists 1 and 2 or
// 15 and 16.
TEST_F(MysticBase, TiesBreakByUserNumberInEveryList) {
  std::string file = Sysop(Mystic110);
  for (const char* name : {"FIRST", "SECOND"}) {
    file += User(Mystic110, name).Number(Mystic110.Posts, 4, 5).Number(Mystic110.ULk, 4, 100).Bytes();
  }
  Write(file, "1.10 A11");
  EXPECT_EQ(RankUserBase({UserBaseKind::Mystic, dir_.File("mystic/data/users.dat")}).Walked, 2);
  EXPECT_EQ(Rankings.Lists[1].Names[1], "FIRST");
  EXPECT_EQ(Rankings.Lists[1].Names[2], "SECOND");
  EXPECT_EQ(Rankings.Lists[2].Names[1], "FIRST");
  EXPECT_EQ(Rankings.Lists[15].Names[1], "FIRST");
  EXPECT_EQ(Rankings.Lists[16].Names[1], "FIRST");
}

// The change of layout falls inside the 1.12 alphas: A38 still has the old one and A39 the new,
// and plain 1.12 or 1.12 B1 counts as new. Unknown is for text formed like a version but outside
// 1.10 to 1.12, such as 1.13 A01; NotAVersion is for text that does not begin with a digit, a
// point and just two digits, such as 1.1 or 1.100.
TEST(MysticDataVersion, NamesTheLayoutOfEachVersionOfMysticsData) {
  struct Case {
    const char* Text;
    MysticDataVersion Version;
  } cases[] = {
      {"1.10 A11", MysticDataVersion::Layout110}, {"1.10", MysticDataVersion::Layout110},
      {"1.11 A02", MysticDataVersion::Layout110}, {"1.12 A01", MysticDataVersion::Layout110},
      {"1.12 A38", MysticDataVersion::Layout110}, {"1.12 A39", MysticDataVersion::Layout112},
      {"1.12 A44", MysticDataVersion::Layout112}, {"1.12 A46", MysticDataVersion::Layout112},
      {"1.12 A48", MysticDataVersion::Layout112}, {"1.12", MysticDataVersion::Layout112},
      {"1.12 B1", MysticDataVersion::Layout112},  {"1.09 A01", MysticDataVersion::Unknown},
      {"1.13 A01", MysticDataVersion::Unknown},   {"2.00", MysticDataVersion::Unknown},
      {"", MysticDataVersion::NotAVersion},       {"1.1", MysticDataVersion::NotAVersion},
      {"1.100", MysticDataVersion::NotAVersion},  {"v1.10", MysticDataVersion::NotAVersion},
  };
  for (const Case& c : cases) EXPECT_EQ(MysticDataVersionNamed(c.Text), c.Version) << "[" << c.Text << "]";
}

// Each base's records tell the layout only where no mystic.dat does: the
// ambiguous records fit both, so the name read shows which was taken.
TEST_F(MysticBase, TellsTheLayoutByMysticDatElseByTheRecords) {
  const std::string both = Ambiguous("THE SYSOP", "SYSOP TOO").Bytes() + Ambiguous("OLD LAYOUT", "NEW LAYOUT").Bytes();
  const std::string only110 = Sysop(Mystic110) + User(Mystic110, "OLD LAYOUT").Bytes();
  const std::string only112 = Sysop(Mystic112) + User(Mystic112, "NEW LAYOUT").Bytes();
  // The sources are asked in a fixed order: mystic.dat beside the data folder, then the one in the
  // folder mysticbbs names, and last the records. A mystic.dat that gives no version, being 200
  // bytes of 0x7F or cut off after three characters of its text, is passed over and the next
  // source decides.
  struct Case {
    const char* What;
    // Refers to one of the three strings above, which therefore have to outlive the table.
    const std::string& Users;
    std::vector<std::pair<std::string, std::string>> Files;  // beside users.dat's folder, and elsewhere
    bool Environment;                                        // mysticbbs names the folder "elsewhere"
    const char* Name;
  } cases[] = {
      {"1.10 beside the data folder", both, {{"mystic/mystic.dat", DataChanged("1.10 A11")}}, false, "OLD LAYOUT"},
      {"1.12 A39", both, {{"mystic/mystic.dat", DataChanged("1.12 A39")}}, false, "NEW LAYOUT"},
      {"1.12 A44", both, {{"mystic/mystic.dat", DataChanged("1.12 A44")}}, false, "NEW LAYOUT"},
      {"1.12 A46", both, {{"mystic/mystic.dat", DataChanged("1.12 A46")}}, false, "NEW LAYOUT"},
      {"an earlier 1.12 alpha", both, {{"mystic/mystic.dat", DataChanged("1.12 A38")}}, false, "OLD LAYOUT"},
      {"1.11", both, {{"mystic/mystic.dat", DataChanged("1.11 A05")}}, false, "OLD LAYOUT"},
      {"MYSTIC.DAT in capitals", both, {{"mystic/MYSTIC.DAT", DataChanged("1.12 A46")}}, false, "NEW LAYOUT"},
      {"mysticbbs", both, {{"elsewhere/mystic.dat", DataChanged("1.12 A46")}}, true, "NEW LAYOUT"},
      {"beside the data folder before mysticbbs",
       both,
       {{"mystic/mystic.dat", DataChanged("1.10 A11")}, {"elsewhere/mystic.dat", DataChanged("1.12 A46")}},
       true,
       "OLD LAYOUT"},
      {"a mystic.dat of no version, then mysticbbs",
       both,
       {{"mystic/mystic.dat", std::string(200, '\x7F')}, {"elsewhere/mystic.dat", DataChanged("1.12 A46")}},
       true,
       "NEW LAYOUT"},
      {"1.10 records, no mystic.dat", only110, {}, false, "OLD LAYOUT"},
      {"1.12 records, no mystic.dat", only112, {}, false, "NEW LAYOUT"},
      {"1.12 records, mystic.dat too short",
       only112,
       {{"mystic/mystic.dat",
         "\x08"
         "1.1"}},
       false,
       "NEW LAYOUT"},
      {"1.10 records, mysticbbs naming no mystic.dat", only110, {}, true, "OLD LAYOUT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TempDir dir;
    dir.MakeDirectory("mystic/data");
    dir.MakeDirectory("elsewhere");
    dir.Write("mystic/data/users.dat", c.Users);
    for (const auto& [name, bytes] : c.Files) dir.Write(name, bytes);
    if (c.Environment) setenv("mysticbbs", dir.File("elsewhere").c_str(), 1);
    // Asked for in capitals although written in small letters, so finding the base and the
    // mystic.dat near it must not depend on case.
    const std::unique_ptr<UserSource> users = OpenUserBase({UserBaseKind::Mystic, dir.File("MYSTIC/DATA/USERS.DAT")});
    // Cleared before the first ASSERT, which on failure would leave the test and skip this line.
    unsetenv("mysticbbs");
    ASSERT_FALSE(users->Problem());
    const std::vector<Walked> walked = WalkSource(*users);
    ASSERT_EQ(walked.size(), 1u);
    EXPECT_EQ(walked[0].Name, c.Name);
  }
}

// A mystic.dat that cannot be read is as good as none.
TEST_F(MysticBase, AMysticDatThatIsNoFileLeavesItToTheRecords) {
  dir_.MakeDirectory("mystic/mystic.dat");
  // No version is given, so Write leaves mystic.dat alone; the folder made above already has that
  // name.
  Write(Sysop(Mystic112) + User(Mystic112, "NEW LAYOUT").Bytes());
  const std::vector<Walked> walked = Walk();
  ASSERT_EQ(walked.size(), 1u);
  EXPECT_EQ(walked[0].Name, "NEW LAYOUT");
}

// Ends that need a process: the base is refused, never guessed.
TEST(MysticBaseFault, ABaseWhoseVersionCannotBeToldIsRefused) {
  // In the second case the sysop is a 1.10 record and the user after it a 1.12 one, so each layout
  // is ruled out by one of the two. The sizes follow from the record: 1536 + 1 = 1537 leaves one
  // byte over, and 3 * 2089 = 6267 is 4 records and 123 bytes.
  struct Case {
    const char* What;
    std::string Users;
    std::string MysticDat;  // beside the data folder; none when empty
    const char* Line;       // after "valdrek: the Mystic user base mystic/data/users.dat"
  } cases[] = {
      {"records that fit both", Ambiguous("A", "B").Bytes() + Ambiguous("C", "D").Bytes(), "",
       ": its version cannot be told: no mystic.dat in {dir}/mystic, mysticbbs is not set, and its records fit "
       "both the 1.10 and the 1.12 layout; put Mystic's mystic.dat beside the data folder, or set mysticbbs to its "
       "folder\n"},
      {"records that fit neither", Sysop(Mystic110) + User(Mystic112, "NEW").Bytes(), "",
       ": its version cannot be told: no mystic.dat in {dir}/mystic, mysticbbs is not set, and its records fit "
       "neither the 1.10 nor the 1.12 layout; put Mystic's mystic.dat beside the data folder, or set mysticbbs to "
       "its folder\n"},
      {"a version of no known layout", Sysop(Mystic110), DataChanged("1.09 A01"),
       ": mystic.dat in {dir}/mystic names Mystic's data of \"1.09 A01\"; the door reads the users.dat of Mystic "
       "1.10 to 1.12\n"},
      {"no whole number of records", Sysop(Mystic110) + "x", DataChanged("1.10 A11"),
       ": 1537 bytes are not a whole number of 1536-byte records: not a Mystic users.dat\n"},
      {"an empty file", "", DataChanged("1.10 A11"),
       ": 0 bytes hold fewer than the 1 record every Mystic users.dat begins with\n"},
      {"a Telegard file named as Mystic's", std::string(3 * 2089, '\0'), "",
       ": 6267 bytes are not a whole number of 1536-byte records: not a Mystic users.dat: it looks like a Telegard "
       "user base: name its kind, --userbase 2089:mystic/data/users.dat\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.MakeDirectory("mystic/data");
    dir.Write("mystic/data/users.dat", c.Users);
    if (!c.MysticDat.empty()) dir.Write("mystic/mystic.dat", c.MysticDat);
    // Run in the case's own folder with a relative path, which the message repeats as it was
    // given.
    const ProcessResult result =
        RunProbe({"walk", "mystic/data/users.dat"}, dir.Path(), {{"VALDREK_USERFILE", "mystic"}, {"mysticbbs", ""}});
    std::string line = "valdrek: the Mystic user base mystic/data/users.dat" + std::string(c.Line);
    // The folder's name is known only at run time, so the table holds {dir} in its place; 5 is the
    // length of that mark, and one replacement is enough since no line has it twice.
    if (const std::size_t at = line.find("{dir}"); at != std::string::npos) line.replace(at, 5, dir.Path());
    EXPECT_EQ(result.ExitCode, 100) << c.What << "\n" << result.Out << result.Err;
    // With position 0 rfind looks at the start alone, so the line must be the first thing printed,
    // with no user before it.
    EXPECT_EQ(result.Out.rfind(line, 0), 0u) << c.What << "\n" << result.Out;
    EXPECT_NE(dir.Read("PROG_ERR.LOG").find("Exitcode = 100\r\n"), std::string::npos) << c.What;
  }
}

}  // namespace
