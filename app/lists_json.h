#pragma once

// lists.json: the eighteen lists for programs, in UTF-8.
//
//   {"bbs": "...", "ranked": "2026-12-24T06:40:12+01:00",
//    "lists": [{"number": 1, "letter": "A", "title": "Top Message Posters",
//               "unit": " Messages", "entries": [{"rank": 1, "name": "...", "value": 412}, ...]}, ...]}
//
// The title without the blank that joins it to the BBS name in a bulletin's
// header; the unit as the bulletin writes it right after the value. With a
// history, "periods" follows: for each period its key ("month", "week",
// "7days", "30days"), its "title" ("This Month"), the day it counts "from"
// ("2026-12-01") and its "lists", as above. A league's lists say so
// ("league": true) and name in each list the "boards" it counts.

#include <string>

#include "app/ranking_time.h"
#include "ranking/list_set.h"

std::string ListsJson(const ListSet& set, const RankingTime& ranked);
