#include "app/lists_json.h"

#include <nlohmann/json.hpp>

#include "app/bulletin_menu.h"
#include "platform/cp437.h"
#include "ranking/rank_tables.h"
#include "ranking/stats_config.h"
#include "session/text_ops.h"

namespace {

using Json = nlohmann::ordered_json;

Json ListJson(int number) {
  const RankList& list = Rankings.Lists[number];
  Json entries = Json::array();
  for (int entry = 1; list.Kept && entry <= RankedEntries; ++entry) {
    entries.push_back({{"rank", entry}, {"name", Utf8NameOf(list, entry)}, {"value", list.Values[entry]}});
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

}  // namespace

std::string ListsJson(const RankingTime& ranked) {
  Json lists = Json::array();
  for (int number = 1; number <= RankListCount; ++number) lists.push_back(ListJson(number));
  const Json document = {{"bbs", Cp437ToUtf8(Config.BbsName.View())}, {"ranked", ranked.Iso}, {"lists", lists}};
  return document.dump(2) + "\n";
}
