#pragma once

// When the lists were ranked, in local time, as the export's pages show it.

#include <ctime>
#include <string>

#include "platform/clock.h"

struct RankingTime {
  std::string Iso;    // 2026-12-24T06:40:12+01:00
  std::string Shown;  // 24 December 2026, 06:40 CET
};

RankingTime RankingTimeOf(std::time_t moment);

// A day as the pages show it: 1 December 2026.
std::string DayShown(CalendarDate date);
