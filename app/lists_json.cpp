#include "app/lists_json.h"

#include <nlohmann/json.hpp>

#include "platform/cp437.h"
#include "ranking/list_set.h"
#include "ranking/rank_tables.h"
#include "session/text_ops.h"
#include "userbase/measures.h"

namespace {

using Json = nlohmann::ordered_json;

Json ListJson(const ListScope& scope, bool league, int number) {
  const RankList& list = scope.Tables.Lists[number];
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
               {"letter", std::string(1, LetterOfList(number))},
               {"title", Cp437ToUtf8(TrimLeft(list.Title).View())},
               {"unit", Cp437ToUtf8(list.Unit.View())},
               {"kept", list.Kept}};
  // A measure the user base does not keep has no entries: none are made up.
  if (!list.Kept) json["note"] = Cp437ToUtf8(NotKeptText(number).View());
  // A league says whose users a list ranks: a board that keeps no such measure is not among them.
  if (league) json["boards"] = scope.Boards[number - 1];
  json["entries"] = entries;
  return json;
}

Json ListsOf(const ListScope& scope, bool league) {
  Json lists = Json::array();
  for (int number = 1; number <= RankListCount; ++number) lists.push_back(ListJson(scope, league, number));
  return lists;
}

}  // namespace

std::string ListsJson(const ListSet& set, const RankingTime& ranked) {
  Json document = {{"bbs", Cp437ToUtf8(set.Board.View())}, {"ranked", ranked.Iso}};
  if (set.League) document["league"] = true;
  document["lists"] = ListsOf(set.Scopes.front(), set.League);
  if (set.HasPeriods()) {
    Json periods = Json::array();
    for (auto scope = set.Scopes.begin() + 1; scope != set.Scopes.end(); ++scope) {
      const Period period = *scope->Of;
      periods.push_back({{"period", PeriodKey(period)},
                         {"title", PeriodHeading(period)},
                         {"from", DayText(PeriodStart(period, set.RankedOn))},
                         {"lists", ListsOf(*scope, set.League)}});
    }
    document["periods"] = periods;
  }
  return document.dump(2) + "\n";
}
