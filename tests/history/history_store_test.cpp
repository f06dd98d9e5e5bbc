#include "history/history_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/fake_clock.h"
#include "tests/support/temp_dir.h"

namespace {

using Increases = HistoryPass::Increases;
using Calls = std::array<std::int64_t, PeriodCount>;  // month, week, 7 days, 30 days

constexpr CalendarDate Nov25{2026, 11, 25};

std::int32_t Day(CalendarDate date) { return DayNumber(date); }

UserEntry Entry(std::int32_t number, std::int64_t since, std::string_view name, std::int64_t calls) {
  UserEntry entry;
  entry.UserNumber = number;
  entry.Since = since;
  entry.Record.Name = name;
  entry.Record.Calls = calls;
  entry.Record.MessagesPosted = 2 * calls;
  return entry;
}

Calls CallsOf(const Increases& increases) {
  Calls calls{};
  for (const Period period : AllPeriods) calls[IndexOf(period)] = increases[IndexOf(period)][7];
  return calls;
}

// A small board from 25 November 2026 on, everyone's calls a rule of the day:
//   2 ALPHA     calls every day: 100 on 25 November, one more each day
//   3 BETA      new on 10 December with 1 call, two more each day
//   4 GAMMA     480 and one more a day; the sysop resets it to 0 on 19
//               December, one more a day after
//   5 DELTA     2 calls, deleted on 13 December; on 15 December the slot is
//               EPSILON's, 40 calls (brought from another board), one more a day
//   6 ZETA      first-on 12345, 10 and one more a day, renamed ZETA PRIME on
//               20 December
//   7 ETA       200 and one more a day, written Eta from 18 December
//   8 IOTA      70 and one more a day; on 20 December the slot is KAPPA's,
//               with IOTA's counts (a sysop's rename, which Telegard cannot tell
//               from a new user)
//   9 LAMBDA    first-on 111, 1000 calls; on 22 December the slot passes to
//               another LAMBDA, first-on 222, with 1500 and one more a day
//  10 MU        7 calls, never more
//  11 NU        1 and one more a day until 10 December, then deleted
std::vector<UserEntry> BoardOn(CalendarDate date) {
  const std::int32_t day = Day(date);
  const std::int32_t since = day - Day(Nov25);
  const auto after = [&](CalendarDate first) { return day - Day(first); };
  std::vector<UserEntry> users{Entry(2, 0, "ALPHA", 100 + since)};
  if (day >= Day({2026, 12, 10})) users.push_back(Entry(3, 0, "BETA", 1 + 2 * after({2026, 12, 10})));
  users.push_back(Entry(4, 0, "GAMMA", day < Day({2026, 12, 19}) ? 480 + since : after({2026, 12, 19})));
  if (day <= Day({2026, 12, 12})) users.push_back(Entry(5, 0, "DELTA", 2));
  if (day >= Day({2026, 12, 15})) users.push_back(Entry(5, 0, "EPSILON", 40 + after({2026, 12, 15})));
  users.push_back(Entry(6, 12345, day < Day({2026, 12, 20}) ? "ZETA" : "ZETA PRIME", 10 + since));
  users.push_back(Entry(7, 0, day < Day({2026, 12, 18}) ? "ETA" : "Eta", 200 + since));
  users.push_back(Entry(8, 0, day < Day({2026, 12, 20}) ? "IOTA" : "KAPPA", 70 + since));
  if (day < Day({2026, 12, 22})) {
    users.push_back(Entry(9, 111, "LAMBDA", 1000));
  } else {
    users.push_back(Entry(9, 222, "LAMBDA", 1500 + after({2026, 12, 22})));
  }
  users.push_back(Entry(10, 0, "MU", 7));
  if (day <= Day({2026, 12, 10})) users.push_back(Entry(11, 0, "NU", 1 + since));
  return users;
}

class History : public ::testing::Test {
 protected:
  void SetUp() override { UseClock(clock_); }
  void TearDown() override { UseSystemClock(); }

  // One run on the day: each user's increases by number; false in `snapshot`
  // when the run found the day's snapshot taken.
  std::map<std::int32_t, Increases> Run(CalendarDate date, const std::vector<UserEntry>& users,
                                        bool* snapshot = nullptr) {
    clock_.Set(date, {0, 5, 0, 0});
    std::map<std::int32_t, Increases> seen;
    HistoryPass history;
    EXPECT_TRUE(history.Begin(path_, UserBaseKind::Telegard, Day(date))) << history.Problem();
    if (snapshot != nullptr) *snapshot = history.Snapshotting();
    // Each user's increases read alone before the walk are those the walk gives.
    std::map<std::int32_t, Increases> ahead;
    for (const UserEntry& user : users) EXPECT_TRUE(history.IncreasesAhead(user, ahead[user.UserNumber]));
    for (const UserEntry& user : users) EXPECT_TRUE(history.Follow(user, seen[user.UserNumber])) << history.Problem();
    EXPECT_TRUE(history.Finish()) << history.Problem();
    EXPECT_EQ(ahead, seen) << "on day " << Day(date);
    return seen;
  }

  // Every day from 25 November to the date, one snapshot each.
  void RunUntil(CalendarDate last) {
    for (std::int32_t day = Day(Nov25) + (ran_ == 0 ? 0 : ran_ - Day(Nov25) + 1); day <= Day(last); ++day) {
      const std::map<std::int32_t, Increases> seen = Run(DateOfDay(day), BoardOn(DateOfDay(day)));
      days_[day] = seen;
      ran_ = day;
    }
  }

  std::int64_t Query(const std::string& sql) {
    sqlite3* connection = nullptr;
    sqlite3_open_v2(path_.c_str(), &connection, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(connection, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
    const std::int64_t number = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
    sqlite3_finalize(statement);
    sqlite3_close(connection);
    return number;
  }

  TempDir directory_;
  std::string path_ = directory_.File("Valdrek.db");
  FakeClock clock_;
  std::map<std::int32_t, std::map<std::int32_t, Increases>> days_;
  std::int32_t ran_ = 0;
};

TEST_F(History, AMonthOfSnapshotsCountsEachPeriodFromItsStart) {
  RunUntil({2026, 12, 23});
  // Worked out by hand from the board's rules, 23 December (a Wednesday): the
  // month counts from the 1st, the week from Monday the 21st, the last 7 days
  // from the 16th, the last 30 from the 23rd of November, before the first
  // snapshot, so from each user's first one.
  struct Case {
    std::int32_t Number;
    const char* What;
    Calls Expected;
  } cases[] = {
      {2, "ALPHA: 128 calls, 106 on the 1st, 126 on Monday, 121 on the 16th, 100 at first", {22, 2, 7, 28}},
      {3, "BETA: new on the 10th with 1, 27 now, 23 on Monday, 13 on the 16th", {26, 4, 14, 26}},
      {4, "GAMMA: reset to 0 on the 19th, 4 now, 2 on Monday", {4, 2, 4, 4}},
      {5, "EPSILON: a slot reused on the 15th with 40, 48 now, 46 on Monday, 41 on the 16th", {8, 2, 7, 8}},
      {6, "ZETA: renamed, followed by its first-on date: 38, 16 on the 1st", {22, 2, 7, 28}},
      {7, "ETA: written in other capitals, the same name", {22, 2, 7, 28}},
      {8, "KAPPA: another name in the slot from the 20th, 95 then, 98 now", {3, 2, 3, 3}},
      {9, "LAMBDA: another first-on date on the 22nd, 1500 then", {1, 1, 1, 1}},
      {10, "MU: no call in the month", {0, 0, 0, 0}},
  };
  const std::map<std::int32_t, Increases>& seen = days_[Day({2026, 12, 23})];
  for (const Case& c : cases) EXPECT_EQ(CallsOf(seen.at(c.Number)), c.Expected) << c.What;
  EXPECT_EQ(seen.at(2)[IndexOf(Period::Month)][0], 44) << "the posts, twice the calls";

  // Later the same day: no second snapshot; ALPHA has called once more, and
  // the sysop has reset GAMMA again.
  std::vector<UserEntry> later = BoardOn({2026, 12, 23});
  later[0].Record.Calls = 129;
  later[2].Record.Calls = 0;
  bool snapshot = true;
  const std::map<std::int32_t, Increases> again = Run({2026, 12, 23}, later, &snapshot);
  EXPECT_FALSE(snapshot);
  EXPECT_EQ(CallsOf(again.at(2)), (Calls{23, 3, 8, 29}));
  EXPECT_EQ(CallsOf(again.at(4)), (Calls{0, 0, 0, 0}));
  EXPECT_EQ(Query("SELECT count(*) FROM snapshots WHERE day = " + std::to_string(Day({2026, 12, 23}))), 1);
}

TEST_F(History, WeekAndMonthBoundaries) {
  RunUntil({2027, 1, 2});
  struct Case {
    CalendarDate Date;
    const char* What;
    Calls Alpha;  // ALPHA calls once a day
  } cases[] = {
      {{2026, 12, 20}, "a Sunday: the week from Monday the 14th", {19, 6, 7, 25}},
      {{2026, 12, 21}, "a Monday: the week starts with the day's snapshot", {20, 0, 7, 26}},
      {{2026, 12, 31}, "the month's last day: 30 days are the month", {30, 3, 7, 30}},
      {{2027, 1, 1}, "the 1st: the month starts, the week goes on across the year", {0, 4, 7, 30}},
      {{2027, 1, 2}, "the 2nd", {1, 5, 7, 30}},
  };
  for (const Case& c : cases) EXPECT_EQ(CallsOf(days_[Day(c.Date)].at(2)), c.Alpha) << c.What;
}

TEST_F(History, RowsOnlyForChangesAndOnlyWhatAPeriodNeeds) {
  RunUntil({2027, 1, 2});
  const std::string alpha = " FROM counts WHERE user = 2";
  // The latest row on or before the earliest start (the 3rd of December) and every day after it.
  EXPECT_EQ(Query("SELECT count(*)" + alpha), 31);
  EXPECT_EQ(Query("SELECT min(day)" + alpha), Day({2026, 12, 3}));
  EXPECT_EQ(Query("SELECT count(*) FROM counts WHERE user = 10"), 1) << "MU never changed";
  EXPECT_EQ(Query("SELECT count(*) FROM snapshots"), 31);
  // NU, gone since the 10th of December, keeps what the periods may still need...
  EXPECT_EQ(Query("SELECT count(*) FROM counts WHERE user = 11"), 8);
  // ... until none of it is newer than the earliest start.
  Run({2027, 1, 10}, BoardOn({2027, 1, 10}));
  EXPECT_EQ(Query("SELECT count(*) FROM counts WHERE user = 11"), 0);
  EXPECT_EQ(Query("SELECT count(*) FROM counts WHERE user = 10"), 1);
}

TEST_F(History, ASlotThatPassesToAnotherPersonStartsAfresh) {
  RunUntil({2026, 12, 16});
  EXPECT_EQ(Query("SELECT count(*) FROM counts WHERE user = 5"), 2) << "EPSILON's own two days";
  EXPECT_EQ(Query("SELECT min(day) FROM counts WHERE user = 5"), Day({2026, 12, 15}));
  EXPECT_EQ(Query("SELECT count(DISTINCT person) FROM counts WHERE user = 5"), 1);
  EXPECT_EQ(Query("SELECT min(person) FROM counts WHERE user = 6"), 12345) << "ZETA's first-on date";
  EXPECT_LT(Query("SELECT max(person) FROM counts WHERE user = 2"), 0) << "ALPHA's name, in the file without dates";
}

TEST_F(History, ARunThatWaitsTooLongForTheWriterReadsWhatIsThere) {
  RunUntil({2026, 12, 22});
  // Another run holds the write lock past the bounded wait, as one taking a big board's snapshot would.
  sqlite3* other = nullptr;
  sqlite3_open(path_.c_str(), &other);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  bool snapshot = true;
  const std::map<std::int32_t, Increases> seen = Run({2026, 12, 23}, BoardOn({2026, 12, 23}), &snapshot);
  EXPECT_FALSE(snapshot);
  EXPECT_EQ(CallsOf(seen.at(2)), (Calls{22, 2, 7, 28})) << "the periods, from the snapshots there are";
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_EQ(Query("SELECT max(day) FROM snapshots"), Day({2026, 12, 22}));
}

TEST_F(History, UsersOutOfOrderAreLeftOut) {
  clock_.Set({2026, 12, 1}, {1, 0, 0, 0});
  HistoryPass history;
  ASSERT_TRUE(history.Begin(path_, UserBaseKind::Telegard, Day({2026, 12, 1}))) << history.Problem();
  Increases increases;
  EXPECT_TRUE(history.Follow(Entry(5, 0, "FIVE", 3), increases));
  EXPECT_TRUE(history.Follow(Entry(4, 0, "FOUR", 3), increases));
  EXPECT_TRUE(history.Follow(Entry(5, 0, "FIVE AGAIN", 3), increases));
  EXPECT_TRUE(history.Finish()) << history.Problem();
  EXPECT_EQ(Query("SELECT count(*) FROM counts"), 1);
  EXPECT_EQ(Query("SELECT users FROM snapshots"), 1);
}

// Two runs that both find no history make it at once: the first to finish
// puts its own in place, and the other takes the day's snapshot in it the
// way it would in any history, or finds it taken. Only the history is left.
TEST_F(History, TwoRunsMakingTheHistoryAtOnceKeepOne) {
  for (const int daysApart : {0, 1}) {
    SCOPED_TRACE(daysApart);
    std::filesystem::remove(path_);
    const CalendarDate first = Nov25;
    const CalendarDate second = DateOfDay(Day(Nov25) + daysApart);
    HistoryPass one;
    HistoryPass other;
    ASSERT_TRUE(one.Begin(path_, UserBaseKind::Telegard, Day(first))) << one.Problem();
    ASSERT_TRUE(other.Begin(path_, UserBaseKind::Telegard, Day(second))) << other.Problem();
    std::map<std::int32_t, Increases> seen;
    for (const UserEntry& user : BoardOn(first)) ASSERT_TRUE(one.Follow(user, seen[user.UserNumber]));
    for (const UserEntry& user : BoardOn(second)) ASSERT_TRUE(other.Follow(user, seen[user.UserNumber]));
    clock_.Set(first, {0, 5, 0, 0});
    ASSERT_TRUE(one.Finish()) << one.Problem();
    clock_.Set(second, {0, 6, 0, 0});
    ASSERT_TRUE(other.Finish()) << other.Problem();
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory_.File(""))) {
      names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"Valdrek.db"});
    const auto users = static_cast<std::int64_t>(BoardOn(first).size());
    EXPECT_EQ(one.RowsWritten(), users);
    // The board's counts a day later are all new rows.
    EXPECT_EQ(other.RowsWritten(), daysApart == 0 ? 0 : users);
    EXPECT_EQ(Query("SELECT count(*) FROM snapshots"), 1 + daysApart);
    EXPECT_EQ(Query("SELECT count(*) FROM counts"), users * (1 + daysApart));
    // In WAL mode from the start, as every history: the header's versions say so.
    const std::string header = directory_.Read("Valdrek.db").substr(18, 2);
    EXPECT_EQ(header, std::string("\2\2"));
  }
}

// A history that cannot be used: Begin or the pass fails with the reason,
// and a file that is not the door's stays exactly as it was.
class BrokenHistory : public History {
 protected:
  std::string Fail(UserBaseKind kind = UserBaseKind::Telegard) {
    clock_.Set({2026, 12, 22}, {9, 0, 0, 0});
    HistoryPass history;
    bool ok = history.Begin(path_, kind, Day({2026, 12, 22}));
    Increases increases;
    for (const UserEntry& user : BoardOn({2026, 12, 22})) ok = history.Follow(user, increases) && ok;
    ok = history.Finish() && ok;
    EXPECT_FALSE(ok);
    EXPECT_TRUE(history.Failed());
    damaged_ = history.Damaged();
    return history.Problem();
  }
  bool damaged_ = false;
};

TEST_F(BrokenHistory, AFileOfAnotherKindIsNeverWritten) {
  sqlite3* other = nullptr;
  const std::string foreign = directory_.File("other.db");
  sqlite3_open(foreign.c_str(), &other);
  sqlite3_exec(other, "CREATE TABLE users(name TEXT); INSERT INTO users VALUES('sysop')", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  const std::string otherBytes = directory_.Read("other.db");
  struct Case {
    std::string Bytes;
    const char* Problem;
  } cases[] = {
      {std::string(5000, '\x5A'), " is not a history of the door"},
      {"SQLite format 3", " is cut short: it is no history"},
      {otherBytes, " is a database of another program, not a history of the door"},
  };
  for (const Case& c : cases) {
    directory_.Write("Valdrek.db", c.Bytes);
    EXPECT_EQ(Fail(), path_ + c.Problem);
    EXPECT_TRUE(damaged_);
    EXPECT_EQ(directory_.Read("Valdrek.db"), c.Bytes);
    EXPECT_FALSE(directory_.Has("Valdrek.db-wal"));
    EXPECT_FALSE(directory_.Has("Valdrek.db-shm"));
  }
}

TEST_F(BrokenHistory, AHistoryCutShortIsDamaged) {
  RunUntil({2026, 12, 21});
  const std::string whole = directory_.Read("Valdrek.db");
  ASSERT_GT(whole.size(), 8192u);
  ASSERT_EQ(truncate(path_.c_str(), 4096 + 100), 0);
  const std::string problem = Fail();
  EXPECT_EQ(problem, path_ + ": database disk image is malformed");
  EXPECT_TRUE(damaged_) << problem;
}

TEST_F(BrokenHistory, AHistoryWithoutItsTablesOrWithGarbageInARow) {
  struct Case {
    const char* Change;
    std::string Problem;
  } cases[] = {
      {"DROP TABLE counts", path_ + " is damaged: its tables are not a history's"},
      {"UPDATE counts SET counters = x'FFFF' WHERE user = 4", path_ + " is damaged: a row of user 4 makes no sense"},
      {"UPDATE counts SET counters = x'' WHERE user = 2", path_ + " is damaged: a row of user 2 makes no sense"},
      {"UPDATE counts SET day = 99999 WHERE user = 3 AND day = (SELECT max(day) FROM counts WHERE user = 3)",
       path_ + " is damaged: a row of user 3 makes no sense"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(path_);
    RunUntil({2026, 12, 12});
    ran_ = 0;
    sqlite3* connection = nullptr;
    sqlite3_open(path_.c_str(), &connection);
    ASSERT_EQ(sqlite3_exec(connection, c.Change, nullptr, nullptr, nullptr), SQLITE_OK) << c.Change;
    sqlite3_close(connection);
    EXPECT_EQ(Fail(), c.Problem) << c.Change;
    EXPECT_TRUE(damaged_) << c.Change;
  }
}

TEST_F(BrokenHistory, TheHistoryOfAnotherUserBaseIsRefused) {
  RunUntil({2026, 12, 1});
  EXPECT_EQ(Fail(UserBaseKind::Telegard2),
            path_ +
                " is the history of the 2089 user base, not of this tg2 user base: move it away, or name another "
                "history, to start a new one");
  EXPECT_TRUE(damaged_);
}

TEST_F(BrokenHistory, AHistoryOfAnotherBaseOfTheKindIsRefused) {
  clock_.Set({2026, 12, 22}, {9, 0, 0, 0});
  Increases increases;
  for (const char* base : {"/bbs/one/USER.LST", "/bbs/two/USER.LST"}) {
    HistoryPass history;
    const bool begun = history.Begin(path_, UserBaseKind::Telegard, Day({2026, 12, 22}), base);
    const bool finished = begun && history.Follow(Entry(2, 0, "ALPHA", 1), increases) && history.Finish();
    EXPECT_EQ(history.Problem(), std::string_view(base) == "/bbs/one/USER.LST"
                                     ? ""
                                     : path_ +
                                           " is the history of the 2089 user base /bbs/one/USER.LST, not of this "
                                           "2089 user base /bbs/two/USER.LST: move it away, or name another "
                                           "history, to start a new one");
    EXPECT_EQ(finished, history.Problem().empty());
  }
}

// A run that ends before the user base is read whole makes nothing.
TEST_F(BrokenHistory, ARunThatNeverFinishesMakesNoFile) {
  for (const std::string bytes : {"missing", ""}) {
    if (bytes.empty()) directory_.Write("Valdrek.db", "");
    {
      HistoryPass history;
      ASSERT_TRUE(history.Begin(path_, UserBaseKind::Wwiv, Day({2026, 12, 22}), "/bbs/wwiv/data/user.lst"));
      Increases increases;
      EXPECT_TRUE(history.Follow(Entry(2, 0, "ALPHA", 1), increases));
    }
    EXPECT_EQ(directory_.Has("Valdrek.db"), bytes.empty());
    if (bytes.empty()) {
      EXPECT_EQ(directory_.Read("Valdrek.db"), "");
    }
    EXPECT_FALSE(directory_.Has("Valdrek.db-wal"));
    EXPECT_FALSE(directory_.Has("Valdrek.db-shm"));
  }
  RunUntil({2026, 11, 25});
  EXPECT_EQ(Query("SELECT count(*) FROM snapshots"), 1);
}

TEST_F(BrokenHistory, AClockGoneBackTakesNoSnapshot) {
  RunUntil({2026, 12, 23});
  EXPECT_EQ(Fail(),
            path_ + ": the date 2026-12-22 is before the last snapshot's, 2026-12-23; the clock must have gone back");
  EXPECT_FALSE(damaged_);
}

TEST_F(BrokenHistory, AFolderThatCannotBeWrittenOrIsMissing) {
  if (geteuid() == 0)
    GTEST_SKIP() << "run as root, which may write into a read-only folder: the refusal cannot be seen";
  directory_.MakeDirectory("locked");
  path_ = directory_.File("locked/Valdrek.db");
  ASSERT_EQ(chmod(directory_.File("locked").c_str(), 0555), 0);
  EXPECT_EQ(Fail(), path_ + ": unable to open database file (Permission denied)");
  EXPECT_FALSE(damaged_);
  chmod(directory_.File("locked").c_str(), 0755);
}

TEST_F(BrokenHistory, AMissingFolderOrAFolderForAFile) {
  path_ = directory_.File("missing/Valdrek.db");
  EXPECT_EQ(Fail(), path_ + ": unable to open database file (No such file or directory)");
  EXPECT_FALSE(damaged_);
  directory_.MakeDirectory("folder");
  path_ = directory_.File("folder");
  EXPECT_EQ(Fail(), path_ + " is not a file");
}

}  // namespace
