#pragma once

// The eighteen ranking lists: for each of nine measures a top list (odd
// numbers) and a lowest list (the even number after it), ten entries shown.

#include <cstdint>

#include "platform/one_based.h"
#include "platform/pstring.h"

constexpr int RankListCount = 18;
constexpr int RankedEntries = 10;

struct RankList {
  Text255 Title;
  Text255 Unit;
  // Entry k is Names[k] and Values[k]. Slot 11 takes what an insertion pushes
  // out of entry 10; nothing reads it.
  OneBased<PString<36>, RankedEntries + 1> Names;
  // Signed 32-bit in every list, so that no value is ever wrapped or cut;
  // 16-bit measures keep their exact values.
  OneBased<std::int32_t, RankedEntries + 1> Values;
};

struct RankTables {
  OneBased<RankList, RankListCount> Lists;
};

// Read by list number: Rankings.Lists[n].Title, .Names[k], .Values[k].
extern RankTables Rankings;

// Every list to its start state: ten "None" entries at the list's start value.
void InitRankTables();

// Offers one user's name (cut to 36 characters) and value to one list, which
// takes it before the first entry it beats:
//   lists 1-14 (16-bit measures): top u > v, lowest u < v; the earlier of
//   equal values stays ahead.
//   lists 15-18 (32-bit measures): top u >= v, lowest u <= v; the later of
//   equal values goes ahead.
// The start values (0, 1000, 10000000) are entries like any other, so they
// act as floors and ceilings.
void InsertRanked(int listNumber, const PString<36>& name, std::int32_t value);
