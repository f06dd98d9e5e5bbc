/*
 * Pins down where each period starts for a given day, and the keys and headings the periods go by.
 * Dates are turned into day numbers first, so a failure shows the day's number rather than its
 * date.
 */
#include "history/periods.h"

#include <gtest/gtest.h>

namespace {

TEST(PeriodStart, WeeksStartOnMondayMonthsOnTheFirst) {
  // 2026-12-21 is a Monday.
  struct Case {
    CalendarDate Today;
    CalendarDate Month;
    CalendarDate Week;
    CalendarDate Last7;
    CalendarDate Last30;
  } cases[] = {
      {{2026, 12, 21}, {2026, 12, 1}, {2026, 12, 21}, {2026, 12, 14}, {2026, 11, 21}},  // a Monday
      {{2026, 12, 27}, {2026, 12, 1}, {2026, 12, 21}, {2026, 12, 20}, {2026, 11, 27}},  // the Sunday after
      {{2027, 1, 1}, {2027, 1, 1}, {2026, 12, 28}, {2026, 12, 25}, {2026, 12, 2}},      // a week across the year
      {{2024, 3, 1}, {2024, 3, 1}, {2024, 2, 26}, {2024, 2, 23}, {2024, 1, 31}},        // after a 29 February
      {{2026, 12, 31}, {2026, 12, 1}, {2026, 12, 28}, {2026, 12, 24}, {2026, 12, 1}},
  };
  for (const Case& c : cases) {
    const std::int32_t today = DayNumber(c.Today);
    EXPECT_EQ(PeriodStart(Period::Month, today), DayNumber(c.Month)) << today;
    EXPECT_EQ(PeriodStart(Period::Week, today), DayNumber(c.Week)) << today;
    EXPECT_EQ(PeriodStart(Period::Last7Days, today), DayNumber(c.Last7)) << today;
    EXPECT_EQ(PeriodStart(Period::Last30Days, today), DayNumber(c.Last30)) << today;
    // The start of the last 30 days is the earliest of the four, as a month's 1st is at most 30
    // days back. On 31 December the two meet: 30 days before it is 1 December, the month's own
    // start.
    EXPECT_EQ(EarliestPeriodStart(today), DayNumber(c.Last30)) << today;
  }
}

TEST(PeriodNames, KeysForFilesHeadingsForScreens) {
  const char* const keys[] = {"month", "week", "7days", "30days"};
  const char* const headings[] = {"This Month", "This Week", "The Last 7 Days", "The Last 30 Days"};
  for (const Period period : AllPeriods) {
    EXPECT_EQ(PeriodKey(period), keys[IndexOf(period)]);
    EXPECT_EQ(PeriodHeading(period), headings[IndexOf(period)]);
  }
}

}  // namespace
