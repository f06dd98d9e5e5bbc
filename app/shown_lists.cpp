/*
 * Resolves the chosen set and period to tables, board name and heading, falling back to this run's
 * rankings and Config when no set is given.
 */
#include "app/shown_lists.h"

#include "ranking/period_lists.h"
#include "ranking/stats_config.h"

namespace {

// Built on the first call and kept until the program ends, so the reference RankingsShown returns
// stays valid.
const RankTables& UntakenTables() {
  static const RankTables tables = [] {
    RankTables fresh;
    InitRankTables(fresh);
    return fresh;
  }();
  return tables;
}

}  // namespace

const RankTables& RankingsShown(const ShownLists& shown) {
  if (shown.Set == nullptr) return RankingsOf(shown.Of);
  const ListScope* scope = shown.Set->Find(shown.Of);
  return scope != nullptr ? scope->Tables : UntakenTables();
}

const Text255& BoardNameShown(const ShownLists& shown) {
  return shown.Set != nullptr ? shown.Set->Board : Config.BbsName;
}

std::optional<Text255> ListsNameShown(const ShownLists& shown) {
  const bool league = shown.Set != nullptr && shown.Set->League;
  if (!shown.Of) return league ? std::optional<Text255>("League") : std::nullopt;
  const Text255 period(PeriodHeading(*shown.Of));
  return league ? Text255("League: ") + period : period;
}
