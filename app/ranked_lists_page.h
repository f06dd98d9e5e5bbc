#pragma once

// The page of this run's lists: the all-time ones and, where the periods
// were ranked, theirs as tabs, with each entry's daily line read from the
// history.

#include <optional>
#include <string>

#include "app/ranking_time.h"

// The daily counts come from the history at historyPath. The problem, naming
// the history, when they could not be read: the page then has no lines.
std::string RankedListsHtml(const RankingTime& ranked, const std::optional<std::string>& historyPath,
                            std::string& problem);
