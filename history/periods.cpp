/*
 * Turns day numbers into text and finds the day each period counts from, by plain arithmetic on
 * day numbers except for the month, which goes through the calendar date. Keys and headings come
 * from one table indexed by the period.
 */
#include "history/periods.h"

#include <algorithm>
#include <cstdio>

namespace {

struct PeriodNames {
  std::string_view Key;
  std::string_view Heading;
};

// IndexOf picks the row, so the rows keep the order of the Period enumerators.
constexpr std::array<PeriodNames, PeriodCount> Names{{
    {"month", "This Month"},
    {"week", "This Week"},
    {"7days", "The Last 7 Days"},
    {"30days", "The Last 30 Days"},
}};

// 1 January 1970 was a Thursday: three days after a Monday.
constexpr std::int32_t DaysSinceMonday(std::int32_t day) { return ((day + 3) % 7 + 7) % 7; }

}  // namespace

std::string DayText(std::int32_t day) {
  const CalendarDate date = DateOfDay(day);
  char text[16];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u", date.Year, date.Month, date.Day);
  return text;
}

std::int32_t PeriodStart(Period period, std::int32_t today) {
  switch (period) {
    case Period::Month: {
      const CalendarDate date = DateOfDay(today);
      return DayNumber({date.Year, date.Month, 1});
    }
    // Day 20821 is a Sunday, 6 days past its Monday, so its week starts on day 20815.
    case Period::Week: return today - DaysSinceMonday(today);
    case Period::Last7Days: return today - 7;
    case Period::Last30Days: return today - 30;
  }
  return today;
}

std::int32_t EarliestPeriodStart(std::int32_t today) {
  std::int32_t earliest = today;
  for (const Period period : AllPeriods) earliest = std::min(earliest, PeriodStart(period, today));
  return earliest;
}

std::string_view PeriodKey(Period period) { return Names[IndexOf(period)].Key; }

std::string_view PeriodHeading(Period period) { return Names[IndexOf(period)].Heading; }
