#include "ranking/list_series.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "history/history_store.h"
#include "ranking/user_offers.h"
#include "tests/support/fake_clock.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(MeasureIn, EachListsCounter) {
  // posts, private mail, uploads, downloads, KB up, KB down, minutes, calls
  const Counters counters{30, 2, 3, 4, 500, 600, 70, 8};
  const std::int64_t expected[RankListCount] = {30, 30, 375, 375, 8, 8, 70, 70, 3, 3, 4, 4, 2, 2, 500, 500, 600, 600};
  for (int number = 1; number <= RankListCount; ++number) {
    EXPECT_EQ(MeasureIn(number, counters), expected[number - 1]) << number;
  }
  EXPECT_EQ(MeasureIn(3, Counters{5, 0, 0, 0, 0, 0, 0, 0}), std::nullopt) << "a ratio without calls";
}

UserEntry User(std::int32_t number, std::string_view name, std::int64_t posts, std::int64_t calls) {
  UserEntry entry;
  entry.UserNumber = number;
  entry.Record.Name = name;
  entry.Record.MessagesPosted = posts;
  entry.Record.Calls = calls;
  return entry;
}

// Three days of snapshots, 1 to 3 December, of two users:
//   2 TALKER  posts 10, 14, 20; calls 4, 6, 6
//   3 MUTE    posts 0, 0, 0; calls 0, 0, 1
class ListSeries : public ::testing::Test {
 protected:
  void SetUp() override {
    UseClock(clock_);
    const std::vector<std::vector<UserEntry>> days{{User(2, "TALKER", 10, 4), User(3, "MUTE", 0, 0)},
                                                   {User(2, "TALKER", 14, 6), User(3, "MUTE", 0, 0)},
                                                   {User(2, "TALKER", 20, 6), User(3, "MUTE", 0, 1)}};
    for (std::size_t day = 0; day < days.size(); ++day) {
      clock_.Set({2026, 12, static_cast<std::uint8_t>(day + 1)}, {0, 5, 0, 0});
      HistoryPass history;
      ASSERT_TRUE(history.Begin(path_, UserBaseKind::Telegard, first_ + static_cast<std::int32_t>(day)));
      for (const UserEntry& user : days[day]) {
        HistoryPass::Increases increases;
        ASSERT_TRUE(history.Follow(user, increases));
      }
      ASSERT_TRUE(history.Finish()) << history.Problem();
    }
    InitRankTables(tables_);
    for (const UserEntry& user : days.back()) OfferUser(user.Record, tables_, {user.UserNumber, user.Since});
  }
  void TearDown() override { UseSystemClock(); }

  TempDir directory_;
  std::string path_ = directory_.File("Valdrek.db");
  FakeClock clock_;
  const std::int32_t first_ = DayNumber({2026, 12, 1});
  RankTables tables_;
};

// Each list's line is its measure a day; a ratio's is the ratio so far,
// none before the first call. Two stretches from one read.
TEST_F(ListSeries, EachEntrysDaysInItsListsMeasure) {
  std::vector<TablesSeries> series;
  std::string problem;
  const std::vector<SeriesWanted> wanted{{&tables_, first_}, {&tables_, first_ + 1}};
  ASSERT_TRUE(ReadListSeries(path_, wanted, series, problem)) << problem;
  ASSERT_EQ(series.size(), 2u);
  EXPECT_EQ(series[0].First, first_);
  EXPECT_EQ(series[0].Days, 2);
  EXPECT_EQ(series[1].Days, 1);
  // List 1, top posters: TALKER; list 2, the lowest: MUTE, then TALKER.
  EXPECT_EQ(series[0].Entries[1][1], (DailyValues{4, 6}));
  EXPECT_EQ(series[0].Entries[2][1], (DailyValues{0, 0}));
  EXPECT_EQ(series[0].Entries[2][2], (DailyValues{4, 6}));
  EXPECT_EQ(series[1].Entries[1][1], (DailyValues{6}));
  // List 5, top callers.
  EXPECT_EQ(series[0].Entries[5][1], (DailyValues{2, 0}));
  // List 3, top ratios: TALKER's 4 posts in 2 calls, then 10 in 2; list 4,
  // the lowest: MUTE, with no call until the 3rd.
  EXPECT_EQ(series[0].Entries[3][1], (DailyValues{200, 500}));
  EXPECT_EQ(series[0].Entries[4][1], (DailyValues{std::nullopt, 0}));
  // Places no user took have none.
  EXPECT_TRUE(series[0].Entries[1][2].empty());
}

TEST_F(ListSeries, AHistoryThatCannotBeRead) {
  std::vector<TablesSeries> series;
  std::string problem;
  const std::vector<SeriesWanted> wanted{{&tables_, first_}};
  EXPECT_FALSE(ReadListSeries(directory_.File("gone.db"), wanted, series, problem));
  EXPECT_NE(problem.find("gone.db"), std::string::npos);
}

}  // namespace
