/*
 * Resets the ranking lists and inserts users in rank order. InitRankTables must run first, since
 * it sets the family whose rule PlaceRanked compares by, and MarkListsKept after it, since the
 * reset marks every list kept. PlaceRanked does not test whether a value deserves a place;
 * InsertRanked does that before calling it.
 */
#include "ranking/rank_tables.h"

#include <algorithm>

#include "platform/cp437.h"

RankTables Rankings;

std::string Utf8NameOf(const RankList& list, int entry) {
  if (!list.Utf8Names[entry].Empty()) return list.Utf8Names[entry].Str();
  return Cp437ToUtf8(list.Names[entry].View());
}

Text255 NotKeptText(int listNumber) {
  return Text255("This BBS keeps no count of ") + DefinitionOf(MeasureOfList(listNumber)).Noun;
}

void InitRankTables(RankTables& tables, RankFamily family) {
  tables.Family = family;
  for (int number = 1; number <= RankListCount; ++number) {
    const MeasureList& definition = ListDefinitionOf(number);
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
  // Start entries are never compared, as the search stops at Taken. With users at 500 and 300, a
  // top list puts a new 300 third, or second where later equals go ahead.
  int place = 1;
  while (place <= list.Taken && !GoesBefore(rule, value, list.Values[place])) ++place;
  // Runs from the bottom up so that no entry is overwritten before it is copied down.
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
