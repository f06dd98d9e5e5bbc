#pragma once

// What the history keeps of a user, and what a period counts of it: the
// eight counters behind the nine measures (the ratio is worked out from the
// posts and the calls), as they stood at each snapshot.

#include <array>
#include <cstdint>
#include <span>

#include "userbase/user_record.h"

// In this order: messages posted, private mail, uploads, downloads, KB up,
// KB down, minutes online, calls.
using Counters = std::array<std::int64_t, 8>;

Counters CountersOf(const UserRecord& user);

struct DayCounters {
  std::int32_t Day = 0;
  Counters Values{};
};

// The increase of each counter over a period that counts from the day
// `start`: from the latest snapshot on or before it, else from the first
// snapshot after it (a user new in the period), up to `now`, which comes
// after every snapshot. A counter that went down (a sysop's reset) counts on
// from the value it went down to, so no increase is ever negative. Without
// any snapshot, nothing has been counted yet: all zero. The snapshots are
// the user's, oldest first.
Counters IncreaseSince(std::int32_t start, std::span<const DayCounters> snapshots, const Counters& now);
