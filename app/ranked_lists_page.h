#pragma once

// The page of this run's lists: the all-time ones and, where the periods
// were ranked, theirs as tabs, with each entry's daily line read from the
// history.

#include <string>

#include "app/ranking_time.h"

// The problem, naming the history, when its daily counts could not be read:
// the page then has no lines.
std::string RankedListsHtml(const RankingTime& ranked, std::string& problem);
