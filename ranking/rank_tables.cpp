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
};

// The small t of "Lowest time Users" and the small u of "k uploaded" are on
// purpose: the titles stand as callers have always seen them.
constexpr std::array<ListDefinition, RankListCount> Definitions{{
    {" Top Message Posters", " Messages"},
    {" Lowest Message Posters", " Messages"},
    {" Top Post/Call Ratios", " Percent"},
    {" Lowest Post/Call Ratios", " Percent"},
    {" Top Callers", " Calls"},
    {" Lowest Callers", " Calls"},
    {" Top Time Users", " Minutes"},
    {" Lowest time Users", " Minutes"},
    {" Top Uploaders", " Uploads"},
    {" Lowest Uploaders", " Uploads"},
    {" Top Downloaders", " Downloads"},
    {" Lowest Downloaders", " Downloads"},
    {" Top Private Mail Posters", " Messages"},
    {" Lowest Private Mail Posters", " Messages"},
    {" Top Uploaders in K", "k Uploaded"},
    {" Lowest Uploaders in K", "k uploaded"},
    {" Top Downloaders in K", "k Downloaded"},
    {" Lowest Downloaders in K", "k Downloaded"},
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

void InitRankTables(RankTables& tables, RankFamily family) {
  tables.Family = family;
  for (int number = 1; number <= RankListCount; ++number) {
    const ListDefinition& definition = Definitions[number - 1];
    RankList& list = tables.Lists[number];
    for (int entry = 1; entry <= RankedEntries; ++entry) {
      list.Names[entry] = "None";
      list.Utf8Names[entry] = {};
      list.Holders[entry].reset();
      list.Values[entry] = StartValueOf(number);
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
