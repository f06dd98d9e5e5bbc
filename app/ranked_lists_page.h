#pragma once

// The page of a set of lists: all time's and, where the periods were ranked,
// theirs as tabs. For the board's own lists each entry's daily line is read
// from the history; a league's lists have none, and name the boards counted.

#include <optional>
#include <string>

#include "app/ranking_time.h"
#include "ranking/list_set.h"

// The daily counts of the board's own lists come from the history at
// historyPath. The problem, naming the history, when they could not be read:
// the page then has no lines.
std::string RankedListsHtml(const ListSet& set, const RankingTime& ranked,
                            const std::optional<std::string>& historyPath, std::string& problem);
