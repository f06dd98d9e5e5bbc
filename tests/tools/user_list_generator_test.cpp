#include "tools/user_list_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "userbase/user_file.h"

namespace {

TEST(SplitMix64, GivesTheReferenceSequence) {
  SplitMix64 random(0);
  EXPECT_EQ(random.Next(), 0xE220A8397B1DCDAFu);
  EXPECT_EQ(random.Next(), 0x6E789E6AA1B965F4u);
}

TEST(SplitMix64, StaysBelowItsBound) {
  SplitMix64 random(3);
  for (int draw = 0; draw < 1000; ++draw) EXPECT_LT(random.Below(7), 7u);
  EXPECT_EQ(random.Below(0), 0u);
  EXPECT_EQ(random.Below(1), 0u);
}

class GeneratedFile : public ::testing::Test {
 protected:
  std::string Make(const UserListOptions& options, const char* name = "USER.LST") {
    EXPECT_TRUE(WriteUserList(dir_.File(name), options));
    return dir_.Read(name);
  }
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
  EXPECT_EQ(first.size(), 302 * TelegardUserFile.RecordSize);
  EXPECT_EQ(Make({.Seed = 11, .Users = 300}, "AGAIN.LST"), first);
  EXPECT_NE(Make({.Seed = 12, .Users = 300}, "OTHER.LST"), first);
}

TEST_F(GeneratedFile, StartsWithTheTemplateAndTheSysop) {
  const std::string bytes = Make({.Users = 0});
  ASSERT_EQ(bytes.size(), 2 * TelegardUserFile.RecordSize);
  EXPECT_EQ(bytes.substr(0, 18), "\x11NEW USER TEMPLATE");
  EXPECT_EQ(bytes.substr(TelegardUserFile.RecordSize, 10), "\x09THE SYSOP");
}

TEST_F(GeneratedFile, HonoursTheShareOfPurgedUsersAndLongNames) {
  for (const UserEntry& user : Users({.Users = 200, .PurgedPerMillion = 1000000})) EXPECT_FALSE(user.Ranked);
  for (const UserEntry& user : Users({.Users = 200, .PurgedPerMillion = 0})) EXPECT_TRUE(user.Ranked);

  UserListGenerator generator({.Users = 200, .PurgedPerMillion = 0, .LongNamesPerMillion = 1000000});
  for (int user = 0; user < 200; ++user) {
    const std::size_t length = generator.NextUser().Name.Length();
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
  UserListGenerator generator(options);
  int flagged = 0, purged = 0;
  for (std::size_t user = 1; user <= 300; ++user) {
    const std::string_view record(bytes.data() + (user + 1) * Size, Size);
    const GeneratedUser expected = generator.NextUser();
    const std::string_view name = expected.Name.View().substr(0, 36);
    EXPECT_EQ(record.substr(0, 1 + name.size()), static_cast<char>(name.size()) + std::string(name)) << user;
    EXPECT_EQ(record[366], expected.FlaggedDeleted ? 1 : 0) << user;
    flagged += expected.FlaggedDeleted;
    purged += expected.Name == "PURGED USER";
  }
  EXPECT_GT(flagged, 30);
  EXPECT_GT(purged, 10);
}

TEST_F(GeneratedFile, RefusesFlaggedUsersInALayoutWithoutTheFlag) {
  errno = 0;
  EXPECT_FALSE(WriteUserList(dir_.File("USER.LST"), {.DeletedPerMillion = 1}, TelegardUserFile));
  EXPECT_EQ(errno, EINVAL);
  EXPECT_FALSE(dir_.Has("USER.LST"));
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
      {{"--format", "xyz"}, 2, 0},
      {{"--deleted", "5"}, 2, 0},
      {{"--format", "tg2", "--deleted", "101"}, 2, 0},
  };
  for (const Case& c : cases) {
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
