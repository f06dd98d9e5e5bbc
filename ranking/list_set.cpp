/*
 * Finds a scope by its period and builds the board's own set from copies of the current rankings,
 * so the pass must have filled them before OwnListSet is called.
 */
#include "ranking/list_set.h"

#include "ranking/period_lists.h"
#include "ranking/stats_config.h"

const ListScope* ListSet::Find(std::optional<Period> period) const {
  for (const ListScope& scope : Scopes) {
    if (scope.Of == period) return &scope;
  }
  return nullptr;
}

ListSet OwnListSet() {
  ListSet set;
  set.Board = Config.BbsName;
  set.RankedOn = PeriodsRankedOn();
  set.Scopes.push_back({std::nullopt, Rankings, {}});
  if (PeriodListsRanked()) {
    for (const Period period : AllPeriods) set.Scopes.push_back({period, PeriodRankings(period), {}});
  }
  return set;
}
