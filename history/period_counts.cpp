#include "history/period_counts.h"

#include <cstdint>

Counters CountersOf(const UserRecord& user) {
  return {user.MessagesPosted, user.PrivateMailPosted, user.Uploads,       user.Downloads,
          user.UploadK,        user.DownloadK,         user.MinutesOnline, user.Calls};
}

PeriodCounters IncreasesSince(const PeriodDays& starts, std::span<const DayCounters> snapshots, const Counters& now) {
  PeriodCounters bases;
  bases.fill(now);
  Counters previous = now;
  bool based = false;
  // Where a counter went down, each period that was under way counts on from the new value.
  const auto follow = [&](const Counters& values, std::int32_t day) {
    for (std::size_t period = 0; period < PeriodCount; ++period) {
      if (!based || day <= starts[period]) {
        bases[period] = values;
        continue;
      }
      for (std::size_t counter = 0; counter < values.size(); ++counter) {
        if (values[counter] < previous[counter]) bases[period][counter] = values[counter];
      }
    }
    previous = values;
    based = true;
  };
  for (const DayCounters& snapshot : snapshots) follow(snapshot.Values, snapshot.Day);
  if (based) follow(now, INT32_MAX);
  PeriodCounters increases{};
  for (std::size_t period = 0; period < PeriodCount; ++period) {
    for (std::size_t counter = 0; counter < now.size(); ++counter) {
      // Only counts no BBS keeps come near the limits; a garbled one must not overflow.
      if (__builtin_sub_overflow(now[counter], bases[period][counter], &increases[period][counter])) {
        increases[period][counter] = INT64_MAX;
      }
    }
  }
  return increases;
}
