#include "ranking/rank_tables.h"

#include <array>
#include <string_view>

RankTables Rankings;

namespace {

enum class RankRule : std::uint8_t {
  TopEarlierAhead,     // u > v
  LowestEarlierAhead,  // u < v
  TopLaterAhead,       // u >= v
  LowestLaterAhead,    // u <= v
};

struct ListDefinition {
  std::string_view Title;
  std::string_view Unit;
  std::int32_t StartValue;
  RankRule Rule;
};

constexpr std::array<ListDefinition, RankListCount> Definitions{{
    {" Top Message Posters", " Messages", 0, RankRule::TopEarlierAhead},
    {" Lowest Message Posters", " Messages", 1000, RankRule::LowestEarlierAhead},
    {" Top Post/Call Ratios", " Percent", 0, RankRule::TopEarlierAhead},
    {" Lowest Post/Call Ratios", " Percent", 1000, RankRule::LowestEarlierAhead},
    {" Top Callers", " Calls", 0, RankRule::TopEarlierAhead},
    {" Lowest Callers", " Calls", 1000, RankRule::LowestEarlierAhead},
    {" Top Time Users", " Minutes", 0, RankRule::TopEarlierAhead},
    {" Lowest time Users", " Minutes", 1000, RankRule::LowestEarlierAhead},
    {" Top Uploaders", " Uploads", 0, RankRule::TopEarlierAhead},
    {" Lowest Uploaders", " Uploads", 1000, RankRule::LowestEarlierAhead},
    {" Top Downloaders", " Downloads", 0, RankRule::TopEarlierAhead},
    {" Lowest Downloaders", " Downloads", 1000, RankRule::LowestEarlierAhead},
    {" Top Private Mail Posters", " Messages", 0, RankRule::TopEarlierAhead},
    {" Lowest Private Mail Posters", " Messages", 1000, RankRule::LowestEarlierAhead},
    {" Top Uploaders in K", "k Uploaded", 0, RankRule::TopLaterAhead},
    {" Lowest Uploaders in K", "k uploaded", 10000000, RankRule::LowestLaterAhead},
    {" Top Downloaders in K", "k Downloaded", 0, RankRule::TopLaterAhead},
    {" Lowest Downloaders in K", "k Downloaded", 10000000, RankRule::LowestLaterAhead},
}};

bool GoesBefore(RankRule rule, std::int32_t offered, std::int32_t entry) {
  switch (rule) {
    case RankRule::TopEarlierAhead:
      return offered > entry;
    case RankRule::LowestEarlierAhead:
      return offered < entry;
    case RankRule::TopLaterAhead:
      return offered >= entry;
    case RankRule::LowestLaterAhead:
      return offered <= entry;
  }
  return false;
}

}  // namespace

void InitRankTables() {
  for (int number = 1; number <= RankListCount; ++number) {
    const ListDefinition& definition = Definitions[number - 1];
    RankList& list = Rankings.Lists[number];
    for (int entry = 1; entry <= RankedEntries; ++entry) {
      list.Names[entry] = "None";
      list.Values[entry] = definition.StartValue;
    }
    list.Title = definition.Title;
    list.Unit = definition.Unit;
  }
}

void InsertRanked(int listNumber, const PString<36>& name, std::int32_t value) {
  const RankRule rule = Definitions[listNumber - 1].Rule;
  RankList& list = Rankings.Lists[listNumber];
  // Every insertion keeps a list in its rule's order, so a value that does
  // not beat entry 10 beats none: most offers end with this one comparison.
  if (!GoesBefore(rule, value, list.Values[RankedEntries])) return;
  int place = 1;
  while (!GoesBefore(rule, value, list.Values[place])) ++place;
  for (int slot = RankedEntries; slot >= place; --slot) {
    list.Names[slot + 1] = list.Names[slot];
    list.Values[slot + 1] = list.Values[slot];
  }
  list.Names[place] = name;
  list.Values[place] = value;
}
