#include "history/period_counts.h"

#include <cstdint>

Counters CountersOf(const UserRecord& user) {
  return {user.MessagesPosted, user.PrivateMailPosted, user.Uploads,       user.Downloads,
          user.UploadK,        user.DownloadK,         user.MinutesOnline, user.Calls};
}

Counters IncreaseSince(std::int32_t start, std::span<const DayCounters> snapshots, const Counters& now) {
  Counters base = now;
  Counters previous = now;
  bool based = false;
  const auto follow = [&](const Counters& values) {
    for (std::size_t counter = 0; counter < values.size(); ++counter) {
      if (values[counter] < previous[counter]) base[counter] = values[counter];
    }
    previous = values;
  };
  for (const DayCounters& snapshot : snapshots) {
    if (!based || snapshot.Day <= start) {
      base = previous = snapshot.Values;
      based = true;
    } else {
      follow(snapshot.Values);
    }
  }
  follow(now);
  Counters increase{};
  for (std::size_t counter = 0; counter < now.size(); ++counter) {
    // Only counts no BBS keeps come near the limits; a garbled one must not overflow.
    if (__builtin_sub_overflow(now[counter], base[counter], &increase[counter])) increase[counter] = INT64_MAX;
  }
  return increase;
}
