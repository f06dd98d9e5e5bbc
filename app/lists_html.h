#pragma once

// index.html: the lists on one page for the board's web site, to be taken
// in at a glance: side by side in a grid that reflows from a phone's width
// to a wide screen, in the bulletins' colours, each entry with a bar in
// proportion to its value. With periods, each has a tab of its own (radio
// buttons and CSS, no script), and where a history is kept each entry's
// user has a small line of their daily counts. Everything is in the page:
// no script, no font, nothing fetched from elsewhere. A league's page is
// headed "NAME League" and names under each list the boards it counts.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/ranking_time.h"
#include "ranking/list_series.h"
#include "ranking/rank_tables.h"

struct PageTab {
  std::string Key;                   // the ids' part: "all-time", "month"
  std::string Heading;               // "All Time", "This Month"
  std::optional<std::int32_t> From;  // the first day a period counts
  const RankTables* Lists = nullptr;
  const TablesSeries* Series = nullptr;  // none without a history
  // A league's boards counted in each list (list n at n - 1); none for a board's own lists.
  const std::array<std::vector<std::string>, RankListCount>* Boards = nullptr;
};

struct ListsPage {
  std::string BoardName;  // code page 437, as Valdrek.cfg has it
  RankingTime Ranked;
  // The first is all time's; a page of one tab has no tabs to pick.
  std::vector<PageTab> Tabs;
  bool League = false;
};

std::string ListsHtml(const ListsPage& page);
