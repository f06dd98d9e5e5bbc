#pragma once

// What the history keeps of a user, and what the periods count of it: the
// eight counters behind the nine measures (the ratio is worked out from the
// posts and the calls), as they stood at each snapshot.

#include <array>
#include <cstdint>
#include <span>

#include "history/periods.h"
#include "userbase/user_record.h"

// In this order: messages posted, private mail, uploads, downloads, KB up,
// KB down, minutes online, calls.
using Counters = std::array<std::int64_t, 8>;

Counters CountersOf(const UserRecord& user);

struct DayCounters {
  std::int32_t Day = 0;
  Counters Values{};
};

// By IndexOf(period): a day or counters for each period.
using PeriodDays = std::array<std::int32_t, PeriodCount>;
using PeriodCounters = std::array<Counters, PeriodCount>;

// The increase of each counter over each period, a period counting from its
// start day: from the latest snapshot on or before it, else from the first
// snapshot after it (a user new in the period), up to `now`, which comes
// after every snapshot. A counter that went down (a sysop's reset) counts on
// from the value it went down to, so no increase is ever negative. Without
// any snapshot, nothing has been counted yet: all zero. The snapshots are
// the user's, oldest first; one walk over them serves every period.
PeriodCounters IncreasesSince(const PeriodDays& starts, std::span<const DayCounters> snapshots, const Counters& now);
