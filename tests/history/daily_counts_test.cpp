#include "history/daily_counts.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "history/history_rows.h"
#include "history/history_store.h"
#include "tests/support/fake_clock.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr CalendarDate Dec1{2026, 12, 1};

std::int32_t Day(int december) { return DayNumber(Dec1) + december - 1; }

UserEntry Entry(std::int32_t number, std::string_view name, std::int64_t calls) {
  UserEntry entry;
  entry.UserNumber = number;
  entry.Record.Name = name;
  entry.Record.Calls = calls;
  entry.Record.MessagesPosted = 3 * calls;
  return entry;
}

FollowedUser Followed(std::int32_t number, std::string_view name) { return {number, PersonOf(0, name)}; }

// A small board, a snapshot each day from 1 December but the 7th:
//   2 ALPHA   one call a day, three posts with each
//   3 GAMMA   100 and one more a day; the sysop resets it to 0 on the 5th
//   4 DELTA   5 calls until the 3rd; from the 4th the slot is EPSILON's, 40
//             calls and one more a day
std::vector<UserEntry> BoardOn(int december) {
  return {Entry(2, "ALPHA", 10 + december), Entry(3, "GAMMA", december < 5 ? 100 + december : december - 5),
          december < 4 ? Entry(4, "DELTA", 5) : Entry(4, "EPSILON", 40 + december - 4)};
}

class DailyCountsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseClock(clock_);
    for (int december = 1; december <= 10; ++december) {
      if (december == 7) continue;
      clock_.Set({2026, 12, static_cast<std::uint8_t>(december)}, {0, 5, 0, 0});
      HistoryPass history;
      ASSERT_TRUE(history.Begin(path_, UserBaseKind::Telegard, Day(december))) << history.Problem();
      for (const UserEntry& user : BoardOn(december)) {
        HistoryPass::Increases increases;
        ASSERT_TRUE(history.Follow(user, increases)) << history.Problem();
      }
      ASSERT_TRUE(history.Finish()) << history.Problem();
    }
  }
  void TearDown() override { UseSystemClock(); }

  // The calls of each day of one user.
  std::vector<std::int64_t> Calls(const FollowedUser& user, int firstDecember) {
    DailyCounts counts;
    std::string problem;
    const std::vector<FollowedUser> users{user};
    EXPECT_TRUE(ReadDailyCounts(path_, users, Day(firstDecember), counts, problem)) << problem;
    EXPECT_EQ(counts.First, Day(firstDecember));
    std::vector<std::int64_t> calls;
    for (const Counters& day : counts.Users.at(user)) calls.push_back(day[7]);
    EXPECT_EQ(calls.size(), static_cast<std::size_t>(counts.Days));
    return calls;
  }

  TempDir directory_;
  std::string path_ = directory_.File("Valdrek.db");
  FakeClock clock_;
};

// Worked out by hand from the board: the 10th's snapshot is the last, so the
// 9th is the last whole day; nothing was taken on the 7th, so the 6th grew
// nothing that is known and the 7th carries the calls of both.
TEST_F(DailyCountsTest, EachWholeDayFromTheSnapshotsAround) {
  struct Case {
    const char* What;
    FollowedUser User;
    int First;
    std::vector<std::int64_t> Calls;
  } cases[] = {
      {"a call a day", Followed(2, "ALPHA"), 2, {1, 1, 1, 1, 0, 2, 1, 1}},
      {"from the day before the missing one", Followed(2, "ALPHA"), 6, {0, 2, 1, 1}},
      {"reset on the 5th counts nothing on the 4th", Followed(3, "GAMMA"), 2, {1, 1, 0, 1, 0, 2, 1, 1}},
      {"the slot's new person from the 4th", Followed(4, "EPSILON"), 1, {0, 0, 0, 1, 1, 0, 2, 1, 1}},
      {"the slot's former person is not followed", Followed(4, "DELTA"), 1, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"a user the history never had", Followed(9, "NOBODY"), 8, {0, 0}},
      {"no whole day since", Followed(2, "ALPHA"), 10, {}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.What);
    EXPECT_EQ(Calls(test.User, test.First), test.Calls);
  }
}

TEST_F(DailyCountsTest, EveryCounterAndEachUserOnce) {
  DailyCounts counts;
  std::string problem;
  const std::vector<FollowedUser> users{Followed(2, "ALPHA"), Followed(3, "GAMMA"), Followed(2, "ALPHA")};
  ASSERT_TRUE(ReadDailyCounts(path_, users, Day(8), counts, problem)) << problem;
  EXPECT_EQ(counts.Users.size(), 2u);
  Counters day{};
  day[0] = 3;  // posts
  day[7] = 1;  // calls
  EXPECT_EQ(counts.Users.at(Followed(2, "ALPHA")), (std::vector<Counters>{day, day}));
}

TEST_F(DailyCountsTest, AHistoryThatCannotBeReadSaysWhy) {
  DailyCounts counts;
  std::string problem;
  const std::vector<FollowedUser> users{Followed(2, "ALPHA")};
  EXPECT_FALSE(ReadDailyCounts(directory_.File("missing.db"), users, Day(1), counts, problem));
  EXPECT_NE(problem.find("missing.db: "), std::string::npos) << problem;

  sqlite3* connection = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &connection), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(connection,
                         "UPDATE counts SET counters = x'ff' WHERE user = 2 AND day = (SELECT max(day) FROM counts)",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_changes(connection), 1);
  sqlite3_close(connection);
  problem.clear();
  EXPECT_FALSE(ReadDailyCounts(path_, users, Day(1), counts, problem));
  EXPECT_EQ(problem, path_ + " is damaged: a row of user 2 makes no sense");
}

}  // namespace
