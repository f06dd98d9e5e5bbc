#include "history/period_counts.h"

#include <algorithm>
#include <cstdint>

namespace {

// now - base, where base is never above now: exact in unsigned arithmetic.
// Only counts no BBS keeps come near the limits; a garbled one must not
// overflow, so a difference beyond the 64-bit range is its largest value.
Counters Difference(const Counters& now, const Counters& base) {
  Counters difference{};
  for (std::size_t counter = 0; counter < now.size(); ++counter) {
    const std::uint64_t exact = static_cast<std::uint64_t>(now[counter]) - static_cast<std::uint64_t>(base[counter]);
    difference[counter] = exact > INT64_MAX ? INT64_MAX : static_cast<std::int64_t>(exact);
  }
  return difference;
}

// The base after a later value: where a counter went down, it counts on from there.
void Follow(Counters& base, const Counters& previous, const Counters& values) {
  for (std::size_t counter = 0; counter < values.size(); ++counter) {
    base[counter] = values[counter] < previous[counter] ? values[counter] : base[counter];
  }
}

}  // namespace

PeriodCounters IncreasesSince(const PeriodDays& starts, std::span<const DayCounters> snapshots, const Counters& now) {
  PeriodCounters increases{};
  if (snapshots.empty()) return increases;
  const Counters& last = snapshots.back().Values;
  bool wentDown = false;
  for (std::size_t index = 1; index < snapshots.size() && !wentDown; ++index) {
    for (std::size_t counter = 0; counter < now.size(); ++counter) {
      wentDown = wentDown || snapshots[index].Values[counter] < snapshots[index - 1].Values[counter];
    }
  }
  if (!wentDown) {
    // As most are: each period from its snapshot, and a counter below its
    // last snapshot's has counted nothing since.
    for (std::size_t period = 0; period < PeriodCount; ++period) {
      std::size_t base = 0;
      while (base + 1 < snapshots.size() && snapshots[base + 1].Day <= starts[period]) ++base;
      Counters from = snapshots[base].Values;
      Follow(from, last, now);
      increases[period] = Difference(now, from);
    }
    return increases;
  }
  PeriodCounters bases;
  bases.fill(snapshots.front().Values);
  for (std::size_t index = 1; index < snapshots.size(); ++index) {
    const DayCounters& snapshot = snapshots[index];
    for (std::size_t period = 0; period < PeriodCount; ++period) {
      if (snapshot.Day <= starts[period]) {
        bases[period] = snapshot.Values;
      } else {
        Follow(bases[period], snapshots[index - 1].Values, snapshot.Values);
      }
    }
  }
  for (std::size_t period = 0; period < PeriodCount; ++period) {
    Follow(bases[period], last, now);
    increases[period] = Difference(now, bases[period]);
  }
  return increases;
}
