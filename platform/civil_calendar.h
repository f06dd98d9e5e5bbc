#pragma once

// The one civil calendar of the door: dates of the proleptic Gregorian
// calendar as day numbers, days since 1 January 1970, for the user bases'
// dates and the history's days alike. Years 0 to 9999, all a BBS writes.

#include <chrono>
#include <cstdint>

#include "platform/clock.h"

// A day past its month's end counts on into the next month (31 February is
// 3 March, or 2 March in a leap year), as a BBS's own date arithmetic does.
constexpr std::int32_t DayNumber(CalendarDate date) {
  const std::chrono::year_month_day civil{std::chrono::year{date.Year}, std::chrono::month{date.Month},
                                          std::chrono::day{date.Day}};
  return static_cast<std::int32_t>(std::chrono::sys_days{civil}.time_since_epoch().count());
}

constexpr CalendarDate DateOfDay(std::int32_t day) {
  const std::chrono::year_month_day civil{std::chrono::sys_days{std::chrono::days{day}}};
  return {static_cast<std::uint16_t>(static_cast<int>(civil.year())),
          static_cast<std::uint8_t>(static_cast<unsigned>(civil.month())),
          static_cast<std::uint8_t>(static_cast<unsigned>(civil.day()))};
}

// Whether the date is one of the calendar: month 1 to 12, the day within it.
constexpr bool IsCalendarDate(CalendarDate date) {
  return std::chrono::year_month_day{std::chrono::year{date.Year}, std::chrono::month{date.Month},
                                     std::chrono::day{date.Day}}
      .ok();
}

static_assert(DayNumber({1970, 1, 1}) == 0 && DayNumber({2000, 3, 1}) == 11017);
