#pragma once

// A set of lists as the pages, lists.json and the bulletins show them: the
// board's own (all time and the periods ranked) or a league's, whose lists
// also tell which boards they count.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "history/periods.h"
#include "platform/pstring.h"
#include "ranking/rank_tables.h"

struct ListScope {
  std::optional<Period> Of;  // none: all time
  RankTables Tables;
  // A league's boards counted in each list (list n at n - 1); empty for a board's own lists.
  std::array<std::vector<std::string>, RankListCount> Boards;
};

struct ListSet {
  Text255 Board;  // heads every bulletin, in code page 437
  bool League = false;
  std::int32_t RankedOn = 0;      // the day the periods count from
  std::vector<ListScope> Scopes;  // all time first, then the periods ranked

  const ListScope* Find(std::optional<Period> period) const;
  bool HasPeriods() const { return Scopes.size() > 1; }
};

// This run's own lists, copied: all time's, and the periods' when ranked.
ListSet OwnListSet();
