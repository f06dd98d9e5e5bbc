#pragma once

// What each entry's user counted in the list's measure on each whole day of
// a stretch, read from the history after the pass, for the page's charts;
// for the ratio lists, the posts per call from the stretch's start up to
// each day.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "history/period_counts.h"
#include "ranking/rank_tables.h"

// One value a day from the stretch's first day; none on a day the measure
// has no value (posts per call on a day without a call).
using DailyValues = std::vector<std::optional<std::int64_t>>;

struct TablesSeries {
  std::int32_t First = 0;  // the day of each series' first value
  std::int32_t Days = 0;   // whole days from First on that the history knows
  // By list and entry; empty for a place no user took and for a list of a
  // measure not kept.
  OneBased<OneBased<DailyValues, RankedEntries>, RankListCount> Entries;
};

// The lists of one table and the first day their stretch counts from; it
// ends on the last whole day the history knows.
struct SeriesWanted {
  const RankTables* Lists = nullptr;
  std::int32_t First = 0;
};

// The value of a list's measure in a user's counters; none for a ratio
// without calls.
std::optional<std::int64_t> MeasureIn(int listNumber, const Counters& counters);

// One read of the history for every table wanted, in the same order. False,
// with the reason, when the history cannot be read.
bool ReadListSeries(const std::string& historyPath, std::span<const SeriesWanted> wanted,
                    std::vector<TablesSeries>& series, std::string& problem);
