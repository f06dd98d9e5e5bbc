#pragma once

// The periods the door ranks over besides all time, and the days they count
// from, in the BBS's local calendar. A day's snapshot stands for the start of
// that day, so a period counts from the latest snapshot on or before its
// first day: this week from Monday's, this month from the 1st's, the last 7
// days from the snapshot of the same weekday a week ago, the last 30 days
// from that of 30 days ago.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/civil_calendar.h"

enum class Period : std::uint8_t { Month, Week, Last7Days, Last30Days };
constexpr int PeriodCount = 4;
inline constexpr std::array<Period, PeriodCount> AllPeriods{Period::Month, Period::Week, Period::Last7Days,
                                                            Period::Last30Days};

constexpr std::size_t IndexOf(Period period) { return static_cast<std::size_t>(period); }

// The day as ISO 8601 writes it: 2026-12-21.
std::string DayText(std::int32_t day);

// The day the period counts from, seen from today.
std::int32_t PeriodStart(Period period, std::int32_t today);

// The earliest day any period counts from: the history keeps nothing older
// than a user's last snapshot on or before it.
std::int32_t EarliestPeriodStart(std::int32_t today);

// How file names and lists.json name it: "month", "week", "7days", "30days".
std::string_view PeriodKey(Period period);

// How screens and pages name it: "This Month", "This Week", "The Last 7
// Days", "The Last 30 Days".
std::string_view PeriodHeading(Period period);
