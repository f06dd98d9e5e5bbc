/*
 * Checks generated user lists at three levels: the raw random numbers, the files WriteUserList
 * produces, and the make-userlst program run as a process. The file tests either read the bytes
 * back, or run a second UserListGenerator with the same options beside the file and expect its
 * draws in the same order. That works because a list depends only on its options, seed included.
 * Files begin with leading records ahead of the drawn users, so sizes and offsets count those in.
 */
#include "tools/user_list_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "userbase/fixed_record_source.h"
#include "userbase/mystic_format.h"
#include "userbase/telegard_format.h"
#include "userbase/wwiv_format.h"

namespace {

TEST(SplitMix64, GivesTheReferenceSequence) {
  SplitMix64 random(0);
  EXPECT_EQ(random.Next(), 0xE220A8397B1DCDAFu);
  EXPECT_EQ(random.Next(), 0x6E789E6AA1B965F4u);
}

// The bounds 0 and 1 both leave 0 as the only answer. Zero needs its own check because a plain
// remainder by it would be undefined.
TEST(SplitMix64, StaysBelowItsBound) {
  SplitMix64 random(3);
  for (int draw = 0; draw < 1000; ++draw) EXPECT_LT(random.Below(7), 7u);
  EXPECT_EQ(random.Below(0), 0u);
  EXPECT_EQ(random.Below(1), 0u);
}

// Each test gets its own temporary folder, so a file left by one test cannot satisfy another.
class GeneratedFile : public ::testing::Test {
 protected:
  // Uses EXPECT because gtest's ASSERT macros need a function that returns void. After a failed
  // write the read still runs, and the test is already marked as failed.
  std::string Make(const UserListOptions& options, const char* name = "USER.LST") {
    EXPECT_TRUE(WriteUserList(dir_.File(name), options));
    return dir_.Read(name);
  }
  // Goes the whole way round, from written file through UserFileReader to entries, so a failure
  // here can come from the writer or from the reader.
  std::vector<UserEntry> Users(const UserListOptions& options) {
    Make(options);
    UserFileReader reader;
    EXPECT_TRUE(reader.Open(dir_.File("USER.LST")));
    std::vector<UserEntry> users;
    while (!reader.AtEnd()) users.push_back(reader.Next());
    return users;
  }
  TempDir dir_;
};

TEST_F(GeneratedFile, IsTheSameForASeedAndDiffersBetweenSeeds) {
  const std::string first = Make({.Seed = 11, .Users = 300});
  // 300 drawn users plus the template and the sysop make 302 records.
  EXPECT_EQ(first.size(), 302 * TelegardUserFile.RecordSize);
  EXPECT_EQ(Make({.Seed = 11, .Users = 300}, "AGAIN.LST"), first);
  EXPECT_NE(Make({.Seed = 12, .Users = 300}, "OTHER.LST"), first);
}

TEST_F(GeneratedFile, StartsWithTheTemplateAndTheSysop) {
  const std::string bytes = Make({.Users = 0});
  ASSERT_EQ(bytes.size(), 2 * TelegardUserFile.RecordSize);
  // Names are stored with their length in front: 0x11 is 17, the length of NEW USER TEMPLATE, so
  // 18 bytes are compared.
  EXPECT_EQ(bytes.substr(0, 18), "\x11NEW USER TEMPLATE");
  EXPECT_EQ(bytes.substr(TelegardUserFile.RecordSize, 10), "\x09THE SYSOP");
}

TEST_F(GeneratedFile, HonoursTheShareOfPurgedUsersAndLongNames) {
  // The two loops together also show that the reader hands out neither leading record: one with
  // the same Ranked value in both files would fail one of them.
  for (const UserEntry& user : Users({.Users = 200, .PurgedPerMillion = 1000000})) EXPECT_FALSE(user.Ranked);
  for (const UserEntry& user : Users({.Users = 200, .PurgedPerMillion = 0})) EXPECT_TRUE(user.Ranked);

  // Purging is off because a purged user is named PURGED USER, 11 characters, which would fail the
  // lower limit below.
  UserListGenerator generator({.Users = 200, .PurgedPerMillion = 0, .LongNamesPerMillion = 1000000});
  for (int user = 0; user < 200; ++user) {
    const std::size_t length = generator.NextUser().Name.Length();
    // More than 36 characters, so that each such name really is cut in a Telegard 2 file.
    EXPECT_GT(length, 36u);
    EXPECT_LT(length, TelegardUserFile.Name.Size);
  }
}

TEST_F(GeneratedFile, KeepsValuesSaneUnlessAskedForExtremes) {
  const auto sane = [](const UserRecord& user) {
    return user.MessagesPosted >= 0 && user.PrivateMailPosted >= 0 && user.Uploads >= 0 && user.Downloads >= 0 &&
           user.Calls >= 0 && user.MinutesOnline >= 0 && user.MinutesOnline <= 32767 && user.UploadK >= 0 &&
           user.DownloadK >= 0;
  };
  for (const UserEntry& user : Users({.Users = 2000})) EXPECT_TRUE(sane(user.Record)) << user.UserNumber;

  int negativeCounts = 0, longMinutes = 0;
  // All 500 users are extreme here, yet only some need a negative count or minutes outside the
  // signed 16-bit range. More than 50 of each, a tenth, is enough.
  for (const UserEntry& user : Users({.Users = 500, .ExtremesPerMillion = 1000000})) {
    negativeCounts += user.Record.Calls < 0 || user.Record.MessagesPosted < 0;
    longMinutes += user.Record.MinutesOnline > 32767 || user.Record.MinutesOnline < -32768;
  }
  EXPECT_GT(negativeCounts, 50);
  EXPECT_GT(longMinutes, 50);
}

TEST_F(GeneratedFile, HasMostlyLightUsersAndAFewHeavyOnes) {
  std::vector<std::int64_t> calls;
  for (const UserEntry& user : Users({.Users = 5000, .PurgedPerMillion = 0})) calls.push_back(user.Record.Calls);
  // Sorting puts the median in the middle and the heaviest user last, which the two checks rely
  // on.
  std::sort(calls.begin(), calls.end());
  EXPECT_LT(calls[calls.size() / 2], 100) << "the median user";
  EXPECT_GT(calls.back(), 2000) << "the heaviest user";
}

TEST_F(GeneratedFile, Telegard2FilesFlagDeletedUsersAndCutNamesTo36) {
  constexpr std::size_t Size = Telegard2UserFile.RecordSize;
  const UserListOptions options{
      .Users = 300, .PurgedPerMillion = 100000, .DeletedPerMillion = 200000, .LongNamesPerMillion = 300000};
  ASSERT_TRUE(WriteUserList(dir_.File("USER.LST"), options, Telegard2UserFile));
  const std::string bytes = dir_.Read("USER.LST");
  ASSERT_EQ(bytes.size(), 302 * Size);
  EXPECT_EQ(bytes[366], 0) << "the template";
  EXPECT_EQ(bytes[Size + 366], 0) << "the sysop";
  // Runs in step with the file: one NextUser call per record, in order. An extra or skipped call
  // would compare every later record with the wrong user.
  UserListGenerator generator(options);
  int flagged = 0, purged = 0;
  for (std::size_t user = 1; user <= 300; ++user) {
    // Records 0 and 1 are the template and the sysop, so user 1 is at record 2 and user 300 at
    // record 301.
    const std::string_view record(bytes.data() + (user + 1) * Size, Size);
    const GeneratedUser expected = generator.NextUser();
    // A drawn name of 40 characters is expected as its first 36, with a length byte of 36 and not
    // 40.
    const std::string_view name = expected.Name.View().substr(0, 36);
    EXPECT_EQ(record.substr(0, 1 + name.size()), static_cast<char>(name.size()) + std::string(name)) << user;
    EXPECT_EQ(record[366], expected.FlaggedDeleted ? 1 : 0) << user;
    flagged += expected.FlaggedDeleted;
    purged += expected.Name == "PURGED USER";
  }
  // Shares of 20 and 10 percent of 300 suggest about 60 flagged and 30 purged users. The lower
  // limits only make sure that both kinds occurred.
  EXPECT_GT(flagged, 30);
  EXPECT_GT(purged, 10);
}

TEST_F(GeneratedFile, RefusesFlaggedUsersInALayoutWithoutTheFlag) {
  // Cleared first so that EINVAL can only come from the call below.
  errno = 0;
  EXPECT_FALSE(WriteUserList(dir_.File("USER.LST"), {.DeletedPerMillion = 1}, TelegardUserFile));
  EXPECT_EQ(errno, EINVAL);
  EXPECT_FALSE(dir_.Has("USER.LST"));
}

// The other packages' files: their leading records as the package writes
// them, the flags of the format and every count as its field keeps it.
TEST_F(GeneratedFile, OtherPackagesFilesLeadWithTheirSysopAndKeepWhatTheirFieldsHold) {
  const UserListOptions options{
      .Users = 2000, .PurgedPerMillion = 0, .DeletedPerMillion = 100000, .ExtremesPerMillion = 100000};
  for (const UserFileFormat* format : {&Mystic110UserFile, &Mystic112UserFile, &WwivUserFile}) {
    SCOPED_TRACE(format->SettingName);
    ASSERT_TRUE(WriteUserList(dir_.File("BASE"), options, *format));
    const std::string bytes = dir_.Read("BASE");
    const std::size_t size = format->RecordSize;
    ASSERT_EQ(bytes.size(), (2000 + format->LeadingRecords) * size);
    // The sysop is the last leading record: record 1 in a WWIV file, which has two, and record 0
    // in a Mystic file, which has one.
    const std::size_t sysop = (format->LeadingRecords - 1) * size;
    if (format == &WwivUserFile) {
      EXPECT_EQ(bytes.substr(0, size), std::string(size, '\0')) << "record 0, never written";
      // The explicit length keeps the closing zero byte in the comparison; without it the string
      // would end before that byte.
      EXPECT_EQ(bytes.substr(sysop, 10), std::string("THE SYSOP\0", 10));
    } else {
      EXPECT_EQ(bytes.substr(sysop + format->Name.Offset, 10), "\x09THE SYSOP");
      EXPECT_EQ(bytes.substr(0, 4), std::string("\1\0\0\0", 4)) << "the sysop's permanent id";
    }
    // The format is passed in as well, since it decides which flags and count ranges may be drawn.
    // The checks below look at these draws, not at the file's bytes.
    UserListGenerator generator(options, *format);
    std::uint32_t flagsSeen = 0;
    bool past16Bits = false;
    for (int user = 0; user < 2000; ++user) {
      const GeneratedUser drawn = generator.NextUser();
      EXPECT_EQ(drawn.Flags != 0, drawn.FlaggedDeleted);
      EXPECT_EQ(drawn.Flags & ~format->Unranked.Bits, 0u) << "one of the format's own bits";
      flagsSeen |= drawn.Flags;
      const UserRecord& counts = drawn.Counts;
      if (!MeasuresKeptBy(format->Kind).Keeps(Measure::MinutesOnline)) {
        EXPECT_EQ(counts.MinutesOnline, 0);
      }
      if (format == &WwivUserFile) {
        for (const std::int64_t count :
             {counts.MessagesPosted, counts.PrivateMailPosted, counts.Uploads, counts.Downloads, counts.Calls}) {
          EXPECT_TRUE(count >= 0 && count <= 65535) << count;
        }
        EXPECT_GE(counts.MinutesOnline, 0);
      }
      // WWIV calls were just held to 65535, so for that format only UploadK can make this true.
      past16Bits = past16Bits || counts.Calls > 65535 || counts.UploadK > 65535;
    }
    // The loop allowed no foreign bit, so equality here means that each of the format's own bits
    // was drawn at least once.
    EXPECT_EQ(flagsSeen, format->Unranked.Bits) << "every bit that leaves a user out";
    EXPECT_TRUE(past16Bits);
  }
}

TEST(MakeUserlst, WritesTheLayoutItIsAskedFor) {
  struct Case {
    std::vector<std::string> Options;
    int ExitCode;
    std::size_t Size;  // of the file written, when it succeeds
  } cases[] = {
      {{"--users", "10"}, 0, 12 * TelegardUserFile.RecordSize},
      {{"--format", "2089", "--users", "10", "--purged", "50"}, 0, 12 * TelegardUserFile.RecordSize},
      {{"--format", "tg2", "--users", "10"}, 0, 12 * Telegard2UserFile.RecordSize},
      {{"--users", "10", "--format", "TG2", "--deleted", "50", "--purged", "0"}, 0, 12 * Telegard2UserFile.RecordSize},
      {{"--format", "mystic-1.10", "--users", "10"}, 0, 11 * Mystic110UserFile.RecordSize},
      {{"--format", "MYSTIC-1.12", "--users", "10", "--deleted", "20"}, 0, 11 * Mystic112UserFile.RecordSize},
      {{"--format", "wwiv", "--users", "10", "--extremes", "50"}, 0, 12 * WwivUserFile.RecordSize},
      {{"--format", "xyz"}, 2, 0},
      {{"--deleted", "5"}, 2, 0},
      {{"--format", "tg2", "--deleted", "101"}, 2, 0},
      {{"--format", "wwiv", "--purged", "5"}, 2, 0},
      {{"--format", "wwiv", "--mystic-dat", "."}, 2, 0},
  };
  // Ten users give 12 records in the Telegard and WWIV layouts but 11 in Mystic's. Refused options
  // must exit with 2, print the usage and leave no file.
  for (const Case& c : cases) {
    // A new folder for each case, or a file from an earlier success would break the check that a
    // refused run writes nothing.
    TempDir dir;
    std::vector<std::string> arguments{MAKE_USERLST_PATH};
    arguments.insert(arguments.end(), c.Options.begin(), c.Options.end());
    arguments.push_back(dir.File("USER.LST"));
    const ProcessResult result = RunProcess(arguments, {});
    const std::string options = ::testing::PrintToString(c.Options);
    EXPECT_EQ(result.ExitCode, c.ExitCode) << options << "\n" << result.Err;
    if (c.ExitCode == 0) {
      EXPECT_EQ(dir.Read("USER.LST").size(), c.Size) << options;
    } else {
      EXPECT_NE(result.Err.find("Usage: make-userlst"), std::string::npos) << options;
      EXPECT_FALSE(dir.Has("USER.LST")) << options;
    }
  }
}

}  // namespace

namespace {

TEST(MakeUserlst, WritesMysticDatNamingTheVersionAndTheDataFolder) {
  for (const auto& [format, version] : {std::pair{"mystic-1.10", "1.10 A11"}, std::pair{"mystic-1.12", "1.12 A46"}}) {
    TempDir dir;
    // The folder is made beforehand because users.dat is to be written inside it.
    dir.MakeDirectory("data");
    const ProcessResult result =
        RunProcess({MAKE_USERLST_PATH, "--format", format, "--mystic-dat", dir.Path(), dir.File("data/users.dat")}, {});
    ASSERT_EQ(result.ExitCode, 0) << result.Err;
    const std::string dat = dir.Read("mystic.dat");
    // Stops here on a short file, since substr throws when its start lies past the end.
    ASSERT_GE(dat.size(), 179u);
    EXPECT_EQ(dat.substr(0, 9), std::string("\x08") + version);
    const std::string dataPath = dir.File("data") + "/";
    // The length byte counts the closing slash too: a folder path of 20 characters is stored with
    // length 21.
    EXPECT_EQ(dat.substr(98, 1 + dataPath.size()), static_cast<char>(dataPath.size()) + dataPath);
  }
}

}  // namespace
