/*
 * Converts between calendar dates and day numbers counted from 1 January 1970, and works out from
 * today's day number where each ranking period starts. The two conversions are inverses and work
 * in 400-year eras of 146097 days; the period starts build on them, with the week and the rolling
 * periods done by plain subtraction.
 */
#include "history/periods.h"

#include <algorithm>
#include <cstdio>

namespace {

struct PeriodNames {
  std::string_view Key;
  std::string_view Heading;
};

// Rows stand in the order of the Period enumerators, since PeriodKey and PeriodHeading index them
// by IndexOf.
constexpr std::array<PeriodNames, PeriodCount> Names{{
    {"month", "This Month"},
    {"week", "This Week"},
    {"7days", "The Last 7 Days"},
    {"30days", "The Last 30 Days"},
}};

// 1 January 1970 was a Thursday: three days after a Monday.
constexpr std::int32_t DaysSinceMonday(std::int32_t day) { return ((day + 3) % 7 + 7) % 7; }

}  // namespace

// The civil-calendar conversions of Howard Hinnant's date algorithms.
std::int32_t DayNumber(CalendarDate date) {
  const int month = date.Month;
  // Years count from March, so a leap day falls at the end of its year: 1 March 1970 gives era 4,
  // year 370 of it, day 0, and 584388 + 135139 - 719468 = 59.
  const int year = date.Year - (month <= 2 ? 1 : 0);
  const int era = (year >= 0 ? year : year - 399) / 400;
  const int yearOfEra = year - era * 400;
  const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + date.Day - 1;
  const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

CalendarDate DateOfDay(std::int32_t day) {
  const std::int32_t shifted = day + 719468;
  const std::int32_t era = (shifted >= 0 ? shifted : shifted - 146096) / 146097;
  const std::int32_t dayOfEra = shifted - era * 146097;
  const std::int32_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int32_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int32_t monthIndex = (5 * dayOfYear + 2) / 153;
  const std::int32_t dayOfMonth = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
  // Month index 0 is March, so 10 and 11 are January and February of the next civil year.
  const std::int32_t month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
  const std::int32_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  return {static_cast<std::uint16_t>(year), static_cast<std::uint8_t>(month), static_cast<std::uint8_t>(dayOfMonth)};
}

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
    // On a Monday this is today itself; for day 0, a Thursday, it is -3.
    case Period::Week: return today - DaysSinceMonday(today);
    case Period::Last7Days: return today - 7;
    case Period::Last30Days: return today - 30;
  }
  return today;
}

std::int32_t EarliestPeriodStart(std::int32_t today) {
  std::int32_t earliest = today;
  // This comes to today - 30: even on the 31st, the month's first day is just 30 days back.
  for (const Period period : AllPeriods) earliest = std::min(earliest, PeriodStart(period, today));
  return earliest;
}

std::string_view PeriodKey(Period period) { return Names[IndexOf(period)].Key; }

std::string_view PeriodHeading(Period period) { return Names[IndexOf(period)].Heading; }
