#include "app/lists_json.h"

#include <nlohmann/json.hpp>

#include "app/bulletin_menu.h"
#include "platform/cp437.h"
#include "ranking/period_lists.h"
#include "ranking/rank_tables.h"
#include "ranking/stats_config.h"
#include "session/text_ops.h"

namespace {

using Json = nlohmann::ordered_json;

Json ListJson(const RankTables& tables, int number) {
  const RankList& list = tables.Lists[number];
  Json entries = Json::array();
  // A place no user took is empty: its start entry is the bulletin's, not a user.
  for (int entry = 1; list.Kept && entry <= RankedEntries; ++entry) {
    if (entry <= list.Taken) {
      entries.push_back({{"rank", entry}, {"name", Utf8NameOf(list, entry)}, {"value", list.Values[entry]}});
    } else {
      entries.push_back({{"rank", entry}, {"name", ""}, {"value", nullptr}});
    }
  }
  Json json = {{"number", number},
               {"letter", std::string(1, LetterOfBulletin(number))},
               {"title", Cp437ToUtf8(TrimLeft(list.Title).View())},
               {"unit", Cp437ToUtf8(list.Unit.View())},
               {"kept", list.Kept}};
  // A measure the user base does not keep has no entries: none are made up.
  if (!list.Kept) json["note"] = Cp437ToUtf8(NotKeptText(number).View());
  json["entries"] = entries;
  return json;
}

Json ListsOf(const RankTables& tables) {
  Json lists = Json::array();
  for (int number = 1; number <= RankListCount; ++number) lists.push_back(ListJson(tables, number));
  return lists;
}

}  // namespace

std::string ListsJson(const RankingTime& ranked) {
  Json document = {{"bbs", Cp437ToUtf8(Config.BbsName.View())}, {"ranked", ranked.Iso}, {"lists", ListsOf(Rankings)}};
  if (PeriodListsRanked()) {
    Json periods = Json::array();
    for (const Period period : AllPeriods) {
      periods.push_back({{"period", PeriodKey(period)},
                         {"title", PeriodHeading(period)},
                         {"from", DayText(PeriodStart(period, PeriodsRankedOn()))},
                         {"lists", ListsOf(PeriodRankings(period))}});
    }
    document["periods"] = periods;
  }
  return document.dump(2) + "\n";
}
