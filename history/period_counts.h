#pragma once

// What the history keeps of a user, and what the periods count of it: the
// counters behind the nine measures (userbase/measures.h: CountersOf), as
// they stood at each snapshot.

#include <array>
#include <cstdint>
#include <span>

#include "history/periods.h"
#include "userbase/measures.h"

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
