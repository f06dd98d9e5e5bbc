/*
 * Checks how far a user's counters have grown since the start of a period, worked out from daily
 * snapshots and the counts now. One helper builds counters in which only the call count differs
 * from zero; the other asks for four periods with the same start and returns their common answer.
 * The tests then cover the choice of base, resets, independent counters, differing starts and
 * extreme values, and the last one fixes which field goes to which index.
 */
#include "history/period_counts.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Calls only, the seventh counter's neighbours held at zero: each snapshot a
// day and a count of calls.
Counters Calls(std::int64_t calls) {
  Counters values{};
  // Index 7 is where CountersOf puts UserRecord::Calls, as the last test here shows.
  values[7] = calls;
  return values;
}

// Every period from day 10.
Counters IncreaseSince10(const std::vector<DayCounters>& snapshots, const Counters& now) {
  const PeriodCounters increases = IncreasesSince({10, 10, 10, 10}, snapshots, now);
  for (const Counters& increase : increases) EXPECT_EQ(increase, increases[0]);
  return increases[0];
}

TEST(IncreasesSince, CountFromTheLatestSnapshotOnOrBeforeTheStart) {
  struct Case {
    const char* What;
    std::vector<std::pair<std::int32_t, std::int64_t>> Snapshots;  // day, calls
    std::int64_t Now;
    std::int64_t Increase;
  } cases[] = {
      {"no snapshot yet", {}, 40, 0},
      {"one before the start", {{5, 10}}, 14, 4},
      {"the latest before the start", {{3, 2}, {8, 10}, {12, 11}}, 15, 5},
      {"one on the start day", {{10, 7}}, 9, 2},
      {"only after the start: a user new in the period", {{12, 3}, {14, 5}}, 6, 3},
      {"a reset inside the period", {{9, 50}, {11, 60}, {12, 2}, {13, 4}}, 5, 3},
      {"a reset since the last snapshot", {{9, 50}, {11, 60}}, 1, 0},
      {"a reset before the start changes nothing", {{4, 90}, {6, 1}, {12, 3}}, 8, 7},
      {"two resets", {{9, 10}, {11, 3}, {12, 8}, {13, 1}}, 4, 3},
  };
  // A drop between neighbouring counts moves the base to the lower count, and growth before the
  // drop is not kept: 50, 60, 2, 4 and now 5 give 5 - 2 = 3, not 13.
  for (const Case& c : cases) {
    std::vector<DayCounters> snapshots;
    for (const auto& [day, calls] : c.Snapshots) snapshots.push_back({day, Calls(calls)});
    EXPECT_EQ(IncreaseSince10(snapshots, Calls(c.Now)), Calls(c.Increase)) << c.What;
  }
}

TEST(IncreasesSince, EachCounterOnItsOwn) {
  const std::vector<DayCounters> snapshots{{9, {10, 10, 10, 10, 10, 10, 10, 10}}, {12, {12, 5, 10, 30, 0, 11, 10, 9}}};
  // The second counter falls from 10 to 5 and so yields 6 - 5 = 1, while the first never falls and
  // yields 13 - 10 = 3.
  EXPECT_EQ(IncreaseSince10(snapshots, {13, 6, 10, 31, 4, 15, 20, 10}), (Counters{3, 1, 0, 21, 4, 5, 10, 1}));
}

TEST(IncreasesSince, EachPeriodFromItsOwnStart) {
  // Calls on days 3, 8, 12 and 14; a reset on day 12.
  const std::vector<DayCounters> snapshots{{3, Calls(5)}, {8, Calls(9)}, {12, Calls(2)}, {14, Calls(6)}};
  const PeriodCounters increases = IncreasesSince({2, 3, 9, 14}, snapshots, Calls(7));
  EXPECT_EQ(increases[0], Calls(5)) << "from day 3's 5, the first after day 2, reset to 2 on day 12";
  EXPECT_EQ(increases[1], Calls(5)) << "from day 3's 5, reset on day 12";
  EXPECT_EQ(increases[2], Calls(5)) << "from day 8's 9, reset on day 12";
  EXPECT_EQ(increases[3], Calls(1)) << "from day 14's 6";
}

TEST(IncreasesSince, GarbledCountsNeverOverflow) {
  const std::vector<DayCounters> snapshots{{9, Calls(INT64_MIN)}};
  // The true difference, 2^64 - 1, does not fit in 64 signed bits, so the increase stops at
  // INT64_MAX.
  EXPECT_EQ(IncreaseSince10(snapshots, Calls(INT64_MAX))[7], INT64_MAX);
}

TEST(CountersOf, TheEightCountersInTheirOrder) {
  UserRecord user;
  user.MessagesPosted = 1;
  user.PrivateMailPosted = 2;
  user.Uploads = 3;
  user.Downloads = 4;
  user.UploadK = 5;
  user.DownloadK = 6;
  user.MinutesOnline = 7;
  user.Calls = 8;
  EXPECT_EQ(CountersOf(user), (Counters{1, 2, 3, 4, 5, 6, 7, 8}));
}

}  // namespace
