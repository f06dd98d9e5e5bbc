#pragma once

// index.html: the eighteen lists on one page for the board's web site, in
// the bulletins' colours, one column on a phone and more on a wider screen.
// Everything is in the page: no script, nothing fetched from elsewhere. With
// a history, each period's eighteen follow under a heading of their own
// ("This Month from 1 December 2026"), linked from the page's header.

#include <string>

#include "app/ranking_time.h"
#include "ranking/list_set.h"

// A league's page is headed "NAME League" and names under each list the
// boards it counts.
std::string ListsHtml(const ListSet& set, const RankingTime& ranked);
