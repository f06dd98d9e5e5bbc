#pragma once

// The eighteen ranking lists: for each of nine measures a top list (odd
// numbers) and a lowest list (the even number after it), ten entries shown.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/one_based.h"
#include "platform/pstring.h"
#include "userbase/measures.h"
#include "userbase/user_base_kind.h"
#include "userbase/user_record.h"

constexpr int RankListCount = 2 * MeasureCount;
constexpr int RankedEntries = 10;

// A user as the history follows them: the BBS's number and UserEntry::Since.
struct EntryHolder {
  std::int32_t Number = 0;
  std::int64_t Since = 0;
};

struct RankList {
  Text255 Title;
  Text255 Unit;
  // Entry k is Names[k] and Values[k]. Slot 11 takes what an insertion pushes
  // out of entry 10; nothing reads it.
  OneBased<PString<36>, RankedEntries + 1> Names;
  // The names in UTF-8 where the user base keeps them so (empty where
  // Names[k] is the name as kept), for the pages and lists.json.
  OneBased<PString<144>, RankedEntries + 1> Utf8Names;
  // Signed 64-bit in every list, so that no value is ever wrapped or cut;
  // 16-bit measures keep their exact values.
  OneBased<std::int64_t, RankedEntries + 1> Values;
  // Entries 1 to Taken are users; the rest keep their start entries.
  int Taken = 0;
  // Whose each entry is; none for a start entry, a place no user took.
  OneBased<std::optional<EntryHolder>, RankedEntries + 1> Holders;
  // False when the user base keeps no such measure: the list has no values,
  // and shows that rather than its start entries.
  bool Kept = true;
};

// How the lists of a user base compare values. A Telegard file keeps the
// door's first rules, whose start values (0, 1000, 10000000) are entries like
// any other and so act as floors and ceilings, and whose KB lists put the
// later of equal values ahead. The other packages' counters are 32 or 64 bits
// wide: a top list takes values above 0, a lowest list any value, and the
// earlier of equal values stays ahead in every list.
enum class RankFamily : std::uint8_t { Telegard, WideCounters };

constexpr RankFamily RankFamilyOf(UserBaseKind kind) {
  return kind == UserBaseKind::Telegard || kind == UserBaseKind::Telegard2 ? RankFamily::Telegard
                                                                           : RankFamily::WideCounters;
}

struct RankTables {
  OneBased<RankList, RankListCount> Lists;
  RankFamily Family = RankFamily::Telegard;
};

// The all-time lists, read by list number: Rankings.Lists[n].Title,
// .Names[k], .Values[k]. The lists over periods are tables of their own
// (ranking/period_lists.h); each function below works on the tables given.
extern RankTables Rankings;

// Every list to its start state: ten "None" entries at the list's start
// value, every measure kept, compared as the family's rules say.
void InitRankTables(RankTables& tables = Rankings, RankFamily family = RankFamily::Telegard);

// Marks the lists of a measure the user base does not keep.
void MarkListsKept(const MeasuresKept& kept, RankTables& tables = Rankings);

// Entry k's name in UTF-8: as the user base keeps it, or its code page 437
// text converted.
std::string Utf8NameOf(const RankList& list, int entry);

// What a list of a measure the user base does not keep shows instead of its
// entries: "This BBS keeps no count of minutes online".
Text255 NotKeptText(int listNumber);

// The value of a list's start entries: 0 for a top list, 1000 for a lowest
// one, 10000000 for the lowest lists in kilobytes.
constexpr std::int64_t StartValueOf(int listNumber) { return ListDefinitionOf(listNumber).StartValue; }

// How a list orders its entries (u the offered value, v entry k's), by the
// width of the list's values in the door's first form rather than by the
// field's (minutes online, lists 7-8, are 32-bit in the file, 16-bit in
// their lists):
//   16-bit lists (messages, ratios, calls, minutes, files, private mail):
//   top u > v, lowest u < v; the earlier of equal values stays ahead.
//   32-bit lists (kilobytes uploaded and downloaded): top u >= v, lowest
//   u <= v; the later of equal values goes ahead, for a Telegard file only.
enum class RankRule : std::uint8_t { TopEarlierAhead, LowestEarlierAhead, TopLaterAhead, LowestLaterAhead };

constexpr RankRule RuleOf(RankFamily family, int listNumber) {
  const bool top = IsTopList(listNumber);
  if (family == RankFamily::Telegard && DefinitionOf(MeasureOfList(listNumber)).Width == ValueWidth::Bits32) {
    return top ? RankRule::TopLaterAhead : RankRule::LowestLaterAhead;
  }
  return top ? RankRule::TopEarlierAhead : RankRule::LowestEarlierAhead;
}

// Whether a value offered after `entry` ranks ahead of it: the one
// comparison of users, for the lists and for counting the users ahead of one.
constexpr bool GoesBefore(RankRule rule, std::int64_t offered, std::int64_t entry) {
  switch (rule) {
    case RankRule::TopEarlierAhead: return offered > entry;
    case RankRule::LowestEarlierAhead: return offered < entry;
    case RankRule::TopLaterAhead: return offered >= entry;
    case RankRule::LowestLaterAhead: return offered <= entry;
  }
  return false;
}

// Whether a value may take a place at all: for a Telegard file, it must beat
// the list's start value; otherwise a top list takes values above 0 and a
// lowest list any value.
// Inline: the lists ask it of every user offered to them.
constexpr bool TakesAPlace(RankFamily family, int listNumber, std::int64_t value) {
  if (family == RankFamily::Telegard) return GoesBefore(RuleOf(family, listNumber), value, StartValueOf(listNumber));
  return !IsTopList(listNumber) || value > 0;
}

inline const PString<144> NoUtf8Name;

// Puts a value that may take a place before the first user it beats, or
// after the users when it beats none.
void PlaceRanked(int listNumber, const PString<36>& name, std::int64_t value, const PString<144>& utf8Name,
                 RankTables& tables = Rankings, const EntryHolder& holder = {});

// Offers one user's name (cut to 36 characters) and value to one list. Every
// insertion keeps a list in its rule's order, so once ten users are in, a
// value that does not beat entry 10 beats none: most offers end with this one
// comparison, inline.
inline void InsertRanked(int listNumber, const PString<36>& name, std::int64_t value,
                         const PString<144>& utf8Name = NoUtf8Name, RankTables& tables = Rankings,
                         const EntryHolder& holder = {}) {
  const RankList& list = tables.Lists[listNumber];
  if (list.Taken == RankedEntries ? GoesBefore(RuleOf(tables.Family, listNumber), value, list.Values[RankedEntries])
                                  : TakesAPlace(tables.Family, listNumber, value)) {
    PlaceRanked(listNumber, name, value, utf8Name, tables, holder);
  }
}
