#pragma once

// What a few users' counters grew by on each day, read back from the history
// after a pass, for the charts of the lists' entries. Only the users asked
// for are read, one index look-up each, so the memory needed follows the
// lists, not the user base.
//
// A day's snapshot stands for the start of the day, so day d grew by the
// counters of the latest row on or before d + 1 less those of the latest on
// or before d. A day is whole only once a later snapshot was taken: the days
// counted run from `first` to the day before the last snapshot. A counter
// that went down grew nothing that day; a day before the person's first row
// grew nothing. Rows of another person of the same slot are not theirs.

#include <compare>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "history/period_counts.h"

struct FollowedUser {
  std::int32_t Number = 0;
  std::int64_t Person = 0;  // history/history_rows.h: PersonOf
  friend auto operator<=>(const FollowedUser&, const FollowedUser&) = default;
};

struct DailyCounts {
  std::int32_t First = 0;  // the day of each user's first element
  std::int32_t Days = 0;   // whole days from First on, none when no later snapshot was taken
  std::map<FollowedUser, std::vector<Counters>> Users;
};

// False, with the reason naming the file, when the history cannot be read.
bool ReadDailyCounts(const std::string& dosPath, std::span<const FollowedUser> users, std::int32_t first,
                     DailyCounts& counts, std::string& problem);
