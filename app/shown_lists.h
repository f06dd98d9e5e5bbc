#pragma once

// Which lists the menu shows, as the caller has turned them: this run's own
// or another set (a league's), all time's or a period's. The screens are
// handed it as they draw; the export hands each set and period it writes.

#include <optional>

#include "history/periods.h"
#include "platform/pstring.h"
#include "ranking/list_set.h"
#include "ranking/rank_tables.h"

struct ShownLists {
  const ListSet* Set = nullptr;  // none: this run's own lists
  std::optional<Period> Of;      // none: all time
};

// The lists shown; a period the set lacks shows lists no user took.
const RankTables& RankingsShown(const ShownLists& shown);

// The name that heads the bulletins shown: the set's, else Valdrek.cfg's.
const Text255& BoardNameShown(const ShownLists& shown);

// What names the lists shown besides the board, on the title, the bulletins
// and the status bar: the period ("This Month"), the league ("League"), both
// ("League: This Month"), or nothing for this board's all-time lists.
std::optional<Text255> ListsNameShown(const ShownLists& shown);
