#pragma once

// Lists over periods for the tests of the screens: a node of its own with a
// Telegard file of three users, ranked with a history on Monday 21 December
// 2026 and again on Tuesday, when ALPHA has made 3 calls more and BETA 1.
// Afterwards no history is set, no period is ranked and the all-time lists
// are the ones ranked, as for the other tests.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "history/history_settings.h"
#include "ranking/period_lists.h"
#include "ranking/ranking_pass.h"
#include "tests/support/fake_clock.h"
#include "tests/support/temp_dir.h"
#include "tests/support/working_directory.h"
#include "userbase/fixed_record_format.h"
#include "userbase/telegard_format.h"

class RankedPeriods {
 public:
  // The clock is the test's; it is set back to its date and time after.
  explicit RankedPeriods(FakeClock& clock) : clock_(clock) {
    const CalendarDate date = clock.Date();
    const TimeOfDay time = clock.Time();
    RankOn({2026, 12, 21}, 10, 20);
    RankOn({2026, 12, 22}, 13, 21);
    clock.Set(date, time);
  }
  RankedPeriods(const RankedPeriods&) = delete;
  RankedPeriods& operator=(const RankedPeriods&) = delete;
  ~RankedPeriods() {
    // A pass without a history ranks no period.
    RankUserBase({UserBaseKind::Telegard, "USER.LST"});
    InitRankTables();
  }

 private:
  void RankOn(CalendarDate date, std::int16_t alphaCalls, std::int16_t betaCalls) {
    clock_.Set(date, {10, 0, 0, 0});
    std::string bytes;
    const auto add = [&bytes](std::string_view name, std::int16_t calls) {
      std::string record(TelegardUserFile.RecordSize, '\0');
      UserRecord counts;
      counts.Calls = calls;
      counts.MessagesPosted = calls;
      WriteUserRecord(TelegardUserFile, name, counts, {reinterpret_cast<unsigned char*>(record.data()), record.size()});
      bytes += record;
    };
    add("NEW USER", 0);
    add("SYSOP", 99);
    add("ALPHA", alphaCalls);
    add("BETA", betaCalls);
    add("GAMMA", 5);
    node_.Write("USER.LST", bytes);
    ASSERT_TRUE(
        RankUserBase({UserBaseKind::Telegard, "USER.LST"}, {.History = "Valdrek.db", .Exclude = {}, .RankSysop = false})
            .Walked);
    ASSERT_TRUE(PeriodListsRanked()) << HistoryProblem();
  }

  FakeClock& clock_;
  TempDir node_;
  WorkingDirectory inNode_{node_.Path()};
};
