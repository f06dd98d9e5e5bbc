/*
 * Tests the generator of artificial user files and the random numbers behind it. Make writes a
 * file and returns its bytes, while Users writes one and reads it back through UserFileReader, so
 * those checks see users as the ranking does. Shares are given per million: 1000000 applies to
 * every user and 0 to none.
 */
#include "tools/user_list_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ranking/user_file.h"
#include "tests/support/temp_dir.h"

namespace {

// Pins the first values for seed 0. A change in the arithmetic would silently give other files for
// the same seeds.
TEST(SplitMix64, GivesTheReferenceSequence) {
  SplitMix64 random(0);
  EXPECT_EQ(random.Next(), 0xE220A8397B1DCDAFu);
  EXPECT_EQ(random.Next(), 0x6E789E6AA1B965F4u);
}

TEST(SplitMix64, StaysBelowItsBound) {
  SplitMix64 random(3);
  for (int draw = 0; draw < 1000; ++draw) EXPECT_LT(random.Below(7), 7u);
  // No number lies below 0, so a bound of 0 is a case of its own and gives 0.
  EXPECT_EQ(random.Below(0), 0u);
  EXPECT_EQ(random.Below(1), 0u);
}

class GeneratedFile : public ::testing::Test {
 protected:
  std::string Make(const UserListOptions& options, const char* name = "USER.LST") {
    EXPECT_TRUE(WriteUserList(dir_.File(name), options));
    return dir_.Read(name);
  }
  std::vector<UserFileEntry> Users(const UserListOptions& options) {
    Make(options);
    UserFileReader reader;
    EXPECT_TRUE(reader.Open(dir_.File("USER.LST")));
    std::vector<UserFileEntry> users;
    while (!reader.AtEnd()) users.push_back(reader.Next());
    return users;
  }
  TempDir dir_;
};

TEST_F(GeneratedFile, IsTheSameForASeedAndDiffersBetweenSeeds) {
  const std::string first = Make({.Seed = 11, .Users = 300});
  // The size is 302 records for 300 users, because the template and the sysop come first.
  EXPECT_EQ(first.size(), 302 * TelegardUserFile.RecordSize);
  EXPECT_EQ(Make({.Seed = 11, .Users = 300}, "AGAIN.LST"), first);
  EXPECT_NE(Make({.Seed = 12, .Users = 300}, "OTHER.LST"), first);
}

TEST_F(GeneratedFile, StartsWithTheTemplateAndTheSysop) {
  const std::string bytes = Make({.Users = 0});
  ASSERT_EQ(bytes.size(), 2 * TelegardUserFile.RecordSize);
  // Names begin with their length: 0x11 is 17, the length of NEW USER TEMPLATE, and 9 is that of
  // THE SYSOP.
  EXPECT_EQ(bytes.substr(0, 18), "\x11NEW USER TEMPLATE");
  EXPECT_EQ(bytes.substr(TelegardUserFile.RecordSize, 10), "\x09THE SYSOP");
}

TEST_F(GeneratedFile, HonoursTheShareOfPurgedUsersAndLongNames) {
  for (const UserFileEntry& user : Users({.Users = 200, .PurgedPerMillion = 1000000})) EXPECT_TRUE(user.Deleted);
  for (const UserFileEntry& user : Users({.Users = 200, .PurgedPerMillion = 0})) EXPECT_FALSE(user.Deleted);

  // Asks the generator itself, because names read back from the file are cut to 36 characters and
  // could not show their full length.
  UserListGenerator generator({.Users = 200, .PurgedPerMillion = 0, .LongNamesPerMillion = 1000000});
  for (int user = 0; user < 200; ++user) {
    const std::size_t length = generator.NextUser().Name.Length();
    EXPECT_GT(length, 36u);
    // Strictly less, as the length byte takes one byte of the name area.
    EXPECT_LT(length, TelegardUserFile.NameAreaSize);
  }
}

TEST_F(GeneratedFile, KeepsValuesSaneUnlessAskedForExtremes) {
  const auto sane = [](const UserRecord& user) {
    // Minutes are stored in 32 bits but stay within 16 bits here, unless extremes are asked for.
    return user.MessagesPosted >= 0 && user.PrivateMailPosted >= 0 && user.Uploads >= 0 && user.Downloads >= 0 &&
           user.Calls >= 0 && user.MinutesOnline >= 0 && user.MinutesOnline <= 32767 && user.UploadK >= 0 &&
           user.DownloadK >= 0;
  };
  for (const UserFileEntry& user : Users({.Users = 2000})) EXPECT_TRUE(sane(user.Record)) << user.UserNumber;

  int negativeCounts = 0, longMinutes = 0;
  for (const UserFileEntry& user : Users({.Users = 500, .ExtremesPerMillion = 1000000})) {
    // Each condition adds 0 or 1, so this counts users. The checks below ask for more than 50 of
    // the 500, a loose bound that does not depend on exact draws.
    negativeCounts += user.Record.Calls < 0 || user.Record.MessagesPosted < 0;
    longMinutes += user.Record.MinutesOnline > 32767 || user.Record.MinutesOnline < -32768;
  }
  EXPECT_GT(negativeCounts, 50);
  EXPECT_GT(longMinutes, 50);
}

TEST_F(GeneratedFile, HasMostlyLightUsersAndAFewHeavyOnes) {
  std::vector<std::int16_t> calls;
  for (const UserFileEntry& user : Users({.Users = 5000, .PurgedPerMillion = 0})) calls.push_back(user.Record.Calls);
  std::sort(calls.begin(), calls.end());
  // After sorting, element 2500 of 5000 is the median. Half the users stay under 100 calls while
  // the last element is above 2000, which gives the lists clear leaders.
  EXPECT_LT(calls[calls.size() / 2], 100) << "the median user";
  EXPECT_GT(calls.back(), 2000) << "the heaviest user";
}

}  // namespace
