/*
 * Builds the page's tabs from the set's scopes and joins the history's series to them by position,
 * handing ListsHtml pointers into both, which must stay alive until it returns.
 */
#include "app/ranked_lists_page.h"

#include <optional>
#include <vector>

#include "app/lists_html.h"
#include "ranking/list_series.h"

namespace {

// In the page's order of tabs; all time's lines cover the last 30 days.
std::vector<SeriesWanted> SeriesOfTheLists(const ListSet& set) {
  std::vector<SeriesWanted> wanted;
  for (const ListScope& scope : set.Scopes) {
    wanted.push_back({&scope.Tables, PeriodStart(scope.Of.value_or(Period::Last30Days), set.RankedOn)});
  }
  return wanted;
}

ListsPage PageOf(const ListSet& set, const RankingTime& ranked, const std::vector<TablesSeries>& series) {
  ListsPage page{set.Board.Str(), ranked, {}, set.League};
  for (const ListScope& scope : set.Scopes) {
    PageTab tab{"all-time", "All Time", std::nullopt, &scope.Tables, nullptr, set.League ? &scope.Boards : nullptr};
    if (scope.Of) {
      tab.Key = PeriodKey(*scope.Of);
      tab.Heading = PeriodHeading(*scope.Of);
      tab.From = PeriodStart(*scope.Of, set.RankedOn);
    }
    page.Tabs.push_back(tab);
  }
  // The series were asked for in the order of set.Scopes, which is the tabs' order too, so one
  // index serves both.
  for (std::size_t tab = 0; tab < series.size(); ++tab) page.Tabs[tab].Series = &series[tab];
  return page;
}

}  // namespace

std::string RankedListsHtml(const ListSet& set, const RankingTime& ranked,
                            const std::optional<std::string>& historyPath, std::string& problem) {
  std::vector<TablesSeries> series;
  const bool lined = set.HasPeriods() && !set.League && historyPath;
  // A failed read drops whatever series had arrived, so no tab shows part of the lines; the page
  // is still made.
  if (lined && !ReadListSeries(*historyPath, SeriesOfTheLists(set), series, problem)) series.clear();
  return ListsHtml(PageOf(set, ranked, series));
}
