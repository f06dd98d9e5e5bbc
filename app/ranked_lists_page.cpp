#include "app/ranked_lists_page.h"

#include <optional>
#include <vector>

#include "app/lists_html.h"
#include "history/history_settings.h"
#include "ranking/list_series.h"
#include "ranking/period_lists.h"
#include "ranking/stats_config.h"

namespace {

// In the page's order of tabs; all time's lines cover the last 30 days.
std::vector<SeriesWanted> SeriesOfTheLists() {
  const std::int32_t today = PeriodsRankedOn();
  std::vector<SeriesWanted> wanted{{&Rankings, PeriodStart(Period::Last30Days, today)}};
  for (const Period period : AllPeriods) wanted.push_back({&PeriodRankings(period), PeriodStart(period, today)});
  return wanted;
}

ListsPage PageOf(const RankingTime& ranked, const std::vector<TablesSeries>& series) {
  ListsPage page{Config.BbsName.Str(), ranked, {{"all-time", "All Time", std::nullopt, &Rankings, nullptr}}};
  if (!PeriodListsRanked()) return page;
  const std::int32_t today = PeriodsRankedOn();
  for (const Period period : AllPeriods) {
    page.Tabs.push_back({std::string(PeriodKey(period)), std::string(PeriodHeading(period)), PeriodStart(period, today),
                         &PeriodRankings(period), nullptr});
  }
  for (std::size_t tab = 0; tab < series.size(); ++tab) page.Tabs[tab].Series = &series[tab];
  return page;
}

}  // namespace

std::string RankedListsHtml(const RankingTime& ranked, std::string& problem) {
  std::vector<TablesSeries> series;
  const std::optional<std::string> history = HistoryPath();
  if (PeriodListsRanked() && history && !ReadListSeries(*history, SeriesOfTheLists(), series, problem)) series.clear();
  return ListsHtml(PageOf(ranked, series));
}
