/*
 * Checks how a user's counters become entries in the ranking lists. The lists live in the shared
 * Rankings object, so each OfferUser test calls InitRankTables first; entries left by an earlier
 * test would otherwise compete with its own. A test then builds users, offers them and reads the
 * lists back, with lists and entries both counted from 1.
 */
#include "ranking/user_offers.h"

#include <gtest/gtest.h>

#include "ranking/rank_tables.h"

namespace {

// The ratio is messages times 100 divided by calls: 1 message in 3 calls gives 33. The last two
// rows expect a result held to the largest multiple of 100 that fits 64 bits, since INT64_MAX
// times 100 would not fit.
TEST(PostCallRatio, IsPercentTruncatedTowardZeroOnlyWithCalls) {
  struct Case {
    std::int64_t Messages;
    std::int64_t Calls;
    std::optional<std::int64_t> Ratio;
  } cases[] = {
      {2, 4, 50},
      {1, 3, 33},
      {-1, 3, -33},  // toward zero, not down
      {0, 5, 0},
      {5, 0, std::nullopt},
      {5, -2, std::nullopt},
      {327, 1, 32700},
      {328, 1, 32800},  // past 16 bits, still exact
      {400, 1, 40000},
      {32767, 1, 3276700},
      {-32768, 1, -3276800},
      {32767, 32767, 100},
      // The 32-bit counts of the other BBS packages, exact too; a garbled count cannot overflow.
      {4294967295, 1, 429496729500},
      {70000, 3, 2333333},
      {INT64_MAX, 1, INT64_MAX / 100 * 100},
      {INT64_MIN, 1, -(INT64_MAX / 100) * 100},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PostCallRatio(c.Messages, c.Calls), c.Ratio) << c.Messages << " in " << c.Calls;
  }
}

// Sets the name alone; a test that leaves out Calls relies on its default of 0.
UserRecord User(const char* name) {
  UserRecord user;
  user.Name = name;
  return user;
}

TEST(OfferUser, GivesEveryListItsMeasure) {
  InitRankTables();
  UserRecord user = User("EVERYWHERE");
  user.MessagesPosted = 20;
  user.Calls = 8;
  user.MinutesOnline = 300;
  user.Uploads = 3;
  user.Downloads = 4;
  user.PrivateMailPosted = 5;
  user.UploadK = 600;
  user.DownloadK = 700;
  OfferUser(user);
  // Each measure fills two neighbouring lists, so every value stands twice. The ratio is 20 * 100
  // / 8 = 250.
  const std::int32_t expected[RankListCount] = {20, 20, 250, 250, 8, 8, 300, 300, 3, 3, 4, 4, 5, 5, 600, 600, 700, 700};
  for (int number = 1; number <= RankListCount; ++number) {
    EXPECT_EQ(Rankings.Lists[number].Names[1].View(), "EVERYWHERE") << number;
    EXPECT_EQ(Rankings.Lists[number].Values[1], expected[number - 1]) << number;
  }
}

// Counters wider than 16 bits are ranked and kept whole.
TEST(OfferUser, KeepsCountsBeyondSixteenAndThirtyTwoBitsWhole) {
  InitRankTables();
  UserRecord big = User("BIG");
  big.MessagesPosted = 70000;
  big.Calls = 4294967295;
  // A multiple of 1024, so the division loses nothing; the value needs more than 32 bits.
  big.UploadK = 5368709120 / 1024 * 1024;  // a 5 TiB uploader, in kilobytes
  OfferUser(big);
  UserRecord small = User("SMALL");
  // Cut to 16 bits, 70000 would be 4464 and SMALL would lead list 1 with 65535, so the order
  // checks the comparison as well as the stored value.
  small.MessagesPosted = 65535;
  small.Calls = 65536;
  OfferUser(small);
  EXPECT_EQ(Rankings.Lists[1].Names[1].View(), "BIG");
  EXPECT_EQ(Rankings.Lists[1].Values[1], 70000);
  EXPECT_EQ(Rankings.Lists[5].Values[1], 4294967295);
  EXPECT_EQ(Rankings.Lists[15].Values[1], 5368709120);
}

TEST(OfferUser, WithoutCallsEntersNoRatioList) {
  InitRankTables();
  UserRecord user = User("NEVER CALLED");
  user.MessagesPosted = 7;
  user.Downloads = 2;
  OfferUser(user);
  // An entry nobody has taken reads "None".
  EXPECT_EQ(Rankings.Lists[3].Names[1].View(), "None");
  EXPECT_EQ(Rankings.Lists[4].Names[1].View(), "None");
  EXPECT_EQ(Rankings.Lists[1].Names[1].View(), "NEVER CALLED");
  EXPECT_EQ(Rankings.Lists[6].Names[1].View(), "NEVER CALLED") << "0 calls is a low count";
  EXPECT_EQ(Rankings.Lists[11].Values[1], 2);
}

TEST(OfferUser, RatiosBeyond16BitsRankAndStayExact) {
  InitRankTables();
  struct Poster {
    const char* Name;
    std::int16_t Messages;
  } posters[] = {{"AT 327", 327}, {"AT 328", 328}, {"AT 400", 400}};
  // The users come in rising order, so each must push the earlier ones down. As signed 16-bit
  // numbers 32800 and 40000 would be negative and rank below 32700.
  for (const Poster& poster : posters) {
    UserRecord user = User(poster.Name);
    user.MessagesPosted = poster.Messages;
    user.Calls = 1;
    OfferUser(user);
  }
  const RankList& top = Rankings.Lists[3];
  EXPECT_EQ(top.Names[1].View(), "AT 400");
  EXPECT_EQ(top.Values[1], 40000);
  EXPECT_EQ(top.Values[2], 32800);
  EXPECT_EQ(top.Values[3], 32700);
  EXPECT_EQ(Rankings.Lists[4].Names[1].View(), "None") << "no ratio here is below 1000";
}

TEST(OfferUser, MinutesRankAndShowInFull) {
  InitRankTables();
  const std::int32_t minutes[] = {32767, 32768, -32769, 70000, 500};
  for (const std::int32_t total : minutes) {
    UserRecord user = User(std::to_string(total).c_str());
    user.MinutesOnline = total;
    OfferUser(user);
  }
  const RankList& top = Rankings.Lists[7];
  // The fifth place keeps the 0 of an unused entry, which -32769 does not beat.
  const std::int32_t topExpected[] = {70000, 32768, 32767, 500, 0};
  for (int entry = 1; entry <= 5; ++entry) EXPECT_EQ(top.Values[entry], topExpected[entry - 1]) << entry;
  EXPECT_EQ(top.Names[1].View(), "70000");
  const RankList& lowest = Rankings.Lists[8];
  EXPECT_EQ(lowest.Names[1].View(), "-32769");
  EXPECT_EQ(lowest.Values[1], -32769);
  EXPECT_EQ(lowest.Values[2], 500);
  // An unused entry of this list holds 1000, so only smaller totals can enter.
  EXPECT_EQ(lowest.Values[3], 1000) << "totals of 1000 and more stay out";
}

}  // namespace
