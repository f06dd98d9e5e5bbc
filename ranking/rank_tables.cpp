#include "ranking/rank_tables.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/cp437.h"

RankTables Rankings;

namespace {

struct ListDefinition {
  std::string_view Title;
  std::string_view Unit;
  std::int32_t StartValue;
};

// The small t of "Lowest time Users" and the small u of "k uploaded" are on
// purpose: the titles stand as callers have always seen them.
constexpr std::array<ListDefinition, RankListCount> Definitions{{
    {" Top Message Posters", " Messages", 0},
    {" Lowest Message Posters", " Messages", 1000},
    {" Top Post/Call Ratios", " Percent", 0},
    {" Lowest Post/Call Ratios", " Percent", 1000},
    {" Top Callers", " Calls", 0},
    {" Lowest Callers", " Calls", 1000},
    {" Top Time Users", " Minutes", 0},
    {" Lowest time Users", " Minutes", 1000},
    {" Top Uploaders", " Uploads", 0},
    {" Lowest Uploaders", " Uploads", 1000},
    {" Top Downloaders", " Downloads", 0},
    {" Lowest Downloaders", " Downloads", 1000},
    {" Top Private Mail Posters", " Messages", 0},
    {" Lowest Private Mail Posters", " Messages", 1000},
    {" Top Uploaders in K", "k Uploaded", 0},
    {" Lowest Uploaders in K", "k uploaded", 10000000},
    {" Top Downloaders in K", "k Downloaded", 0},
    {" Lowest Downloaders in K", "k Downloaded", 10000000},
}};

// Of each measure, in the order of the lists.
constexpr std::array<std::string_view, MeasureCount> MeasureNouns{
    "messages posted",    "posts per call",       "calls", "minutes online", "uploads", "downloads", "private mail",
    "kilobytes uploaded", "kilobytes downloaded",
};

}  // namespace

std::string Utf8NameOf(const RankList& list, int entry) {
  if (!list.Utf8Names[entry].Empty()) return list.Utf8Names[entry].Str();
  return Cp437ToUtf8(list.Names[entry].View());
}

Text255 NotKeptText(int listNumber) {
  return Text255("This BBS keeps no count of ") + MeasureNouns[static_cast<std::size_t>(MeasureOfList(listNumber))];
}

bool TakesAPlace(RankFamily family, int listNumber, std::int64_t value) {
  if (family == RankFamily::Telegard) {
    return GoesBefore(RuleOf(family, listNumber), value, Definitions[listNumber - 1].StartValue);
  }
  return listNumber % 2 == 0 || value > 0;
}

void InitRankTables(RankTables& tables, RankFamily family) {
  tables.Family = family;
  for (int number = 1; number <= RankListCount; ++number) {
    const ListDefinition& definition = Definitions[number - 1];
    RankList& list = tables.Lists[number];
    for (int entry = 1; entry <= RankedEntries; ++entry) {
      list.Names[entry] = "None";
      list.Utf8Names[entry] = {};
      list.Holders[entry].reset();
      list.Values[entry] = definition.StartValue;
    }
    list.Title = definition.Title;
    list.Unit = definition.Unit;
    list.Kept = true;
    list.Taken = 0;
  }
}

void MarkListsKept(const MeasuresKept& kept, RankTables& tables) {
  for (int number = 1; number <= RankListCount; ++number) tables.Lists[number].Kept = kept.KeepsList(number);
}

void PlaceRanked(int listNumber, const PString<36>& name, std::int64_t value, const PString<144>& utf8Name,
                 RankTables& tables, const EntryHolder& holder) {
  const RankRule rule = RuleOf(tables.Family, listNumber);
  RankList& list = tables.Lists[listNumber];
  int place = 1;
  while (place <= list.Taken && !GoesBefore(rule, value, list.Values[place])) ++place;
  for (int slot = RankedEntries; slot >= place; --slot) {
    list.Names[slot + 1] = list.Names[slot];
    list.Utf8Names[slot + 1] = list.Utf8Names[slot];
    list.Values[slot + 1] = list.Values[slot];
    list.Holders[slot + 1] = list.Holders[slot];
  }
  list.Names[place] = name;
  list.Utf8Names[place] = utf8Name;
  list.Values[place] = value;
  list.Taken = std::min(list.Taken + 1, RankedEntries);
  list.Holders[place] = holder;
}
