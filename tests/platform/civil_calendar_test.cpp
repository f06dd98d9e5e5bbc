/*
 * Checks the conversion between calendar dates and day numbers, where 1 January 1970 is day 0 and
 * earlier days are negative. One table takes each pair in both directions; the other pairs dates
 * that overrun their month with the real dates they count as, and asks separately whether the
 * calendar has them.
 */
#include "platform/civil_calendar.h"

#include <gtest/gtest.h>

namespace {

// The day for 1 January 1980 is ten years of 365 days plus the leap days of 1972 and 1976: 3652.
TEST(DayNumber, CountsDaysFrom1970BothWays) {
  struct Case {
    CalendarDate Date;
    std::int32_t Day;
  } cases[] = {
      {{1970, 1, 1}, 0},      {{1970, 1, 2}, 1},       {{1969, 12, 31}, -1},    {{2000, 3, 1}, 11017},
      {{2024, 2, 29}, 19782}, {{2026, 12, 22}, 20809}, {{2026, 12, 31}, 20818}, {{2027, 1, 1}, 20819},
      {{1980, 1, 1}, 3652},   {{2100, 3, 1}, 47541},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DayNumber(c.Date), c.Day) << c.Date.Year << "-" << int{c.Date.Month} << "-" << int{c.Date.Day};
    // The way back starts from the table's number, not from DayNumber's result, so two matching
    // mistakes cannot cancel out.
    const CalendarDate back = DateOfDay(c.Day);
    EXPECT_EQ(back.Year, c.Date.Year) << c.Day;
    EXPECT_EQ(back.Month, c.Date.Month) << c.Day;
    EXPECT_EQ(back.Day, c.Date.Day) << c.Day;
  }
}

// A day past its month's end counts on, as the BBS packages' dates do; such
// a date is none of the calendar.
TEST(DayNumber, DaysPastTheMonthCountOnAndAreNoDates) {
  struct Case {
    CalendarDate Date;
    CalendarDate CountsAs;
    bool IsDate;
  } cases[] = {
      {{2023, 2, 31}, {2023, 3, 3}, false}, {{2024, 2, 30}, {2024, 3, 1}, false},
      {{2024, 2, 29}, {2024, 2, 29}, true}, {{2100, 2, 29}, {2100, 3, 1}, false},
      {{2000, 2, 29}, {2000, 2, 29}, true}, {{1999, 4, 31}, {1999, 5, 1}, false},
      {{0, 1, 1}, {0, 1, 1}, true},         {{9999, 12, 31}, {9999, 12, 31}, true},
  };
  for (const Case& c : cases) {
    // 31 February 2023 lies three days past the 28th, so it must get the number of 3 March.
    EXPECT_EQ(DayNumber(c.Date), DayNumber(c.CountsAs))
        << c.Date.Year << "-" << int{c.Date.Month} << "-" << int{c.Date.Day};
    EXPECT_EQ(IsCalendarDate(c.Date), c.IsDate) << c.Date.Year << "-" << int{c.Date.Month} << "-" << int{c.Date.Day};
  }
  EXPECT_FALSE(IsCalendarDate({2024, 13, 1}));
  EXPECT_FALSE(IsCalendarDate({2024, 1, 0}));
}

}  // namespace
