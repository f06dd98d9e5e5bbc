/*
 * Checks the rankings for a week, a month and the last 7 or 30 days, which rank what users added
 * since the period began, beside the all-time lists. Each test writes a user base for a day, sets
 * the clock to that day and ranks; the history file in the node's folder carries the counts from
 * one ranking to the next. A period's list therefore needs at least two rankings on different days
 * before it has entries. The results are read from shared tables, which the next ranking changes.
 */
#include "ranking/period_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "history/exclusion_list.h"
#include "history/history_settings.h"
#include "ranking/ranking_pass.h"
#include "tests/support/fake_clock.h"
#include "tests/support/temp_dir.h"
#include "tests/support/working_directory.h"
#include "userbase/fixed_record_format.h"
#include "userbase/telegard_format.h"

namespace {

struct Counts {
  const char* Name;
  std::int16_t Calls;
  std::int16_t Posts;
};

// The lists' names and values, entry 1 first, up to the first "None".
std::vector<std::pair<std::string, std::int64_t>> Entries(const RankTables& tables, int list) {
  std::vector<std::pair<std::string, std::int64_t>> entries;
  // Entries are numbered from 1, and the name "None" marks the first free place.
  for (int entry = 1; entry <= RankedEntries && !(tables.Lists[list].Names[entry] == "None"); ++entry) {
    entries.emplace_back(tables.Lists[list].Names[entry].Str(), tables.Lists[list].Values[entry]);
  }
  return entries;
}

using Ranked = std::vector<std::pair<std::string, std::int64_t>>;

// A node whose Valdrek.cfg would name USER.LST, with a history in it.
class PeriodLists : public ::testing::Test {
 protected:
  void SetUp() override {
    UseClock(clock_);
    LoadExclusionListOrFail();
  }
  // The loaded exclusion list and the clock are not part of the fixture, so both are put back for
  // the next test.
  void TearDown() override {
    history_ = {};
    LoadExclusionListOrFail();
    UseSystemClock();
  }

  // An ASSERT in a helper ends the helper only, not the test that called it, and it needs a
  // function returning void.
  void LoadExclusionListOrFail() {
    std::string problem;
    ASSERT_TRUE(LoadExclusionList(history_.Exclude, problem)) << problem;
  }

  // The template, the sysop (9999 posts) and the users.
  void WriteUsers(const std::vector<Counts>& users, std::int16_t sysopCalls) {
    std::string bytes;
    const auto add = [&bytes](std::string_view name, std::int16_t calls, std::int16_t posts) {
      // Each record is zero-filled at its full size before the name and counts are written into
      // it, so the records lie at even steps in the file.
      std::string record(TelegardUserFile.RecordSize, '\0');
      UserRecord counts;
      counts.Calls = calls;
      counts.MessagesPosted = posts;
      WriteUserRecord(TelegardUserFile, name, counts, {reinterpret_cast<unsigned char*>(record.data()), record.size()});
      bytes += record;
    };
    add("NEW USER", 0, 0);
    // With 9999 posts the sysop would lead the posters' list whenever wrongly let in, so a leak
    // cannot go unnoticed.
    add("SYSOP", sysopCalls, 9999);
    for (const Counts& user : users) add(user.Name, user.Calls, user.Posts);
    node_.Write("USER.LST", bytes);
  }

  // Ranks the user base as it stands on one day. The clock has to be set first, because the day's
  // snapshot is filed under its date. The whole user file is replaced, so each call gives total
  // counts, not increases.
  void RankOn(CalendarDate date, const std::vector<Counts>& users, std::int16_t sysopCalls = 99) {
    clock_.Set(date, {10, 0, 0, 0});
    WriteUsers(users, sysopCalls);
    ASSERT_TRUE(RankUserBase({UserBaseKind::Telegard, "USER.LST"}, history_).Walked);
  }

  HistorySettings history_{.History = "Valdrek.db", .Exclude = {}, .RankSysop = false};
  TempDir node_;
  // Must come after node_, whose path it takes; being declared later, it is also destroyed before
  // the folder is.
  WorkingDirectory inNode_{node_.Path()};
  FakeClock clock_;
};

TEST_F(PeriodLists, EachPeriodRanksTheIncreaseSinceItsStart) {
  // Monday the 21st, then Tuesday.
  RankOn({2026, 12, 21}, {{"ALPHA", 10, 5}, {"BETA", 20, 0}, {"GAMMA", 5, 5}});
  ASSERT_TRUE(PeriodListsRanked()) << HistoryProblem();
  EXPECT_EQ(Entries(PeriodRankings(Period::Week), 5), Ranked{}) << "the week starts with Monday's snapshot";
  RankOn({2026, 12, 22}, {{"ALPHA", 13, 11}, {"BETA", 21, 0}, {"GAMMA", 5, 5}});
  ASSERT_TRUE(PeriodListsRanked()) << HistoryProblem();
  EXPECT_EQ(Entries(Rankings, 5), (Ranked{{"BETA", 21}, {"ALPHA", 13}, {"GAMMA", 5}}));
  // Since Monday ALPHA went from 10 calls to 13 and from 5 posts to 11, so 3 calls and 6 posts, a
  // ratio of 6 * 100 / 3 = 200. BETA added one call and no post, a ratio of 0. Odd list numbers
  // rank the highest first, even ones the lowest.
  const RankTables& week = PeriodRankings(Period::Week);
  EXPECT_EQ(Entries(week, 5), (Ranked{{"ALPHA", 3}, {"BETA", 1}})) << "no call is no place among the top";
  EXPECT_EQ(Entries(week, 6), (Ranked{{"BETA", 1}, {"ALPHA", 3}})) << "GAMMA did nothing this week: no place";
  EXPECT_EQ(Entries(week, 1), (Ranked{{"ALPHA", 6}}));
  EXPECT_EQ(Entries(week, 3), (Ranked{{"ALPHA", 200}})) << "6 posts in 3 calls this week";
  EXPECT_EQ(Entries(week, 4), (Ranked{{"BETA", 0}, {"ALPHA", 200}})) << "GAMMA made no call: no ratio";
  // The month and the last 7 and 30 days began before the first snapshot: each counts from Monday's too.
  for (const Period period : {Period::Month, Period::Last7Days, Period::Last30Days}) {
    EXPECT_EQ(Entries(PeriodRankings(period), 5), Entries(week, 5)) << PeriodKey(period);
  }
  EXPECT_EQ(PeriodsRankedOn(), DayNumber({2026, 12, 22}));
}

TEST_F(PeriodLists, TheExclusionListLeavesANameOutOfEveryList) {
  node_.Write("EXCLUDE.TXT", "beta\r\n");
  history_.Exclude = "EXCLUDE.TXT";
  // SetUp loaded the list before this file was named, so it has to be loaded again ahead of the
  // first ranking.
  LoadExclusionListOrFail();
  RankOn({2026, 12, 21}, {{"ALPHA", 10, 5}, {"BETA", 20, 0}});
  // BETA gains 9 calls against ALPHA's 1 and would lead the week's callers if the exclusion
  // failed.
  RankOn({2026, 12, 22}, {{"ALPHA", 11, 5}, {"BETA", 29, 0}});
  for (const RankTables* tables : {&Rankings, &PeriodRankings(Period::Week), &PeriodRankings(Period::Month)}) {
    for (int list = 1; list <= RankListCount; ++list) {
      for (const auto& [name, value] : Entries(*tables, list)) EXPECT_NE(name, "BETA") << list;
    }
  }
  // Shows that the lists were really filled, as the loop above would also pass on empty ones.
  EXPECT_EQ(Entries(PeriodRankings(Period::Week), 5), (Ranked{{"ALPHA", 1}}));
}

TEST_F(PeriodLists, TheSysopIsRankedOnlyWhenTheSettingsSaySo) {
  RankOn({2026, 12, 21}, {{"ALPHA", 10, 5}});
  EXPECT_EQ(Entries(Rankings, 1), (Ranked{{"ALPHA", 5}}));
  history_.RankSysop = true;
  RankOn({2026, 12, 22}, {{"ALPHA", 10, 5}}, 100);
  EXPECT_EQ(Entries(Rankings, 1), (Ranked{{"SYSOP", 9999}, {"ALPHA", 5}}));
  EXPECT_EQ(Entries(PeriodRankings(Period::Week), 5), Ranked{})
      << "the sysop's history starts with the first snapshot that follows them";
  // The sysop's count starts from the 100 calls of the 22nd, not the 99 of the 21st, when they
  // were not followed: 102 - 100 = 2.
  RankOn({2026, 12, 23}, {{"ALPHA", 11, 5}}, 102);
  EXPECT_EQ(Entries(PeriodRankings(Period::Week), 5), (Ranked{{"SYSOP", 2}, {"ALPHA", 1}}));
}

TEST_F(PeriodLists, AHistoryThatCannotBeReadLeavesTheAllTimeLists) {
  node_.Write("Valdrek.db", std::string(4096, '\x01'));
  RankOn({2026, 12, 22}, {{"ALPHA", 10, 5}});
  EXPECT_FALSE(PeriodListsRanked());
  EXPECT_EQ(HistoryProblem(), "Valdrek.db is not a history of the door");
  EXPECT_TRUE(HistoryDamaged());
  EXPECT_EQ(Entries(Rankings, 5), (Ranked{{"ALPHA", 10}}));
  // The unreadable file must keep its bytes; it is neither replaced nor repaired.
  EXPECT_EQ(node_.Read("Valdrek.db"), std::string(4096, '\x01'));
}

TEST_F(PeriodLists, WithoutAHistoryNoPeriodsAndNoFile) {
  history_ = {};
  RankOn({2026, 12, 22}, {{"ALPHA", 10, 5}});
  EXPECT_FALSE(PeriodListsRanked());
  // Having no history is a valid choice, so it leaves no problem to report.
  EXPECT_EQ(HistoryProblem(), "");
  EXPECT_FALSE(node_.Has("Valdrek.db"));
}

TEST_F(PeriodLists, NoPeriodIsAllTimesLists) {
  RankOn({2026, 12, 22}, {{"ALPHA", 10, 5}});
  // Compares addresses, since the tables themselves must be handed out and not a copy with equal
  // contents.
  EXPECT_EQ(&RankingsOf(std::nullopt), &Rankings);
  EXPECT_EQ(&RankingsOf(Period::Week), &PeriodRankings(Period::Week));
}

}  // namespace
