/*
 * Builds the charts' values in two passes over the wanted tables: the first gathers the users who
 * hold a place and the earliest first day, so that one read of the history serves them all, and
 * the second cuts each table's own stretch out of the counts. Both passes must take a place on the
 * same conditions, since the second looks up what the first asked for.
 */
#include "ranking/list_series.h"

#include <algorithm>

#include "history/daily_counts.h"
#include "history/history_rows.h"
#include "ranking/user_offers.h"

namespace {

FollowedUser FollowedBy(const RankList& list, int entry) {
  const EntryHolder& holder = *list.Holders[entry];
  return {holder.Number, PersonOf(holder.Since, list.Names[entry])};
}

}  // namespace

std::optional<std::int64_t> MeasureIn(int listNumber, const Counters& counters) {
  return MeasureValue(MeasureOfList(listNumber), counters);
}

bool ReadListSeries(const std::string& historyPath, std::span<const SeriesWanted> wanted,
                    std::vector<TablesSeries>& series, std::string& problem) {
  series.assign(wanted.size(), {});
  if (wanted.empty()) return true;
  std::vector<FollowedUser> users;
  std::int32_t first = wanted.front().First;
  for (const SeriesWanted& tables : wanted) {
    first = std::min(first, tables.First);
    for (const RankList& list : tables.Lists->Lists) {
      for (int entry = 1; list.Kept && entry <= RankedEntries; ++entry) {
        if (list.Holders[entry]) users.push_back(FollowedBy(list, entry));
      }
    }
  }
  DailyCounts counts;
  if (!ReadDailyCounts(historyPath, users, first, counts, problem)) return false;
  for (std::size_t index = 0; index < wanted.size(); ++index) {
    const RankTables& tables = *wanted[index].Lists;
    TablesSeries& made = series[index];
    made.First = wanted[index].First;
    // With counts from day 100 over 10 days and a table from day 103, 3 days are skipped and 7
    // remain; a stretch that starts past the counts gets 0.
    const std::int32_t skipped = made.First - counts.First;
    made.Days = std::max(0, counts.Days - skipped);
    for (int number = 1; number <= RankListCount; ++number) {
      const RankList& list = tables.Lists[number];
      for (int entry = 1; list.Kept && entry <= RankedEntries; ++entry) {
        if (!list.Holders[entry]) continue;
        const std::vector<Counters>& days = counts.Users.at(FollowedBy(list, entry));
        DailyValues& values = made.Entries[number][entry];
        // A day's own posts per call say little: a ratio list's line is the ratio so far.
        const bool soFar = MeasureOfList(number) == Measure::PostCallRatio;
        // Starts anew for each entry: posts of 4 and then 2, with one call a day, make the second
        // day's ratio that of 6 posts to 2 calls.
        Counters sum{};
        for (std::size_t day = static_cast<std::size_t>(skipped); day < days.size(); ++day) {
          for (std::size_t counter = 0; counter < sum.size(); ++counter) {
            // Stops at INT64_MAX instead of overflowing, for counts of zero or more.
            sum[counter] = std::min(sum[counter], INT64_MAX - days[day][counter]) + days[day][counter];
          }
          values.push_back(MeasureIn(number, soFar ? sum : days[day]));
        }
      }
    }
  }
  return true;
}
