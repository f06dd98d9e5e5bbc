#pragma once

// What each list measures, and one user offered to all eighteen.

#include <algorithm>
#include <cstdint>
#include <optional>

#include "history/period_counts.h"
#include "ranking/rank_tables.h"
#include "userbase/user_record.h"

// Messages posted per call in percent, truncated toward zero; none for a user
// with no calls. Formed in 64 bits, so every 32-bit count gives the exact
// ratio (327 messages in one call are 32700, 400 are 40000).
constexpr std::optional<std::int64_t> PostCallRatio(std::int64_t messagesPosted, std::int64_t calls) {
  if (calls < 1) return std::nullopt;
  // No count a BBS keeps comes near the 64-bit limit; a garbled one must not overflow.
  constexpr std::int64_t Limit = INT64_MAX / 100;
  return std::clamp(messagesPosted, -Limit, Limit) * 100 / calls;
}

// The value of a measure of the counters: the count, or the ratio of two.
constexpr std::optional<std::int64_t> MeasureValue(Measure measure, const Counters& counters) {
  if (measure == Measure::PostCallRatio) {
    return PostCallRatio(counters[StoredOf(Measure::MessagesPosted)], counters[StoredOf(Measure::Calls)]);
  }
  return counters[StoredOf(measure)];
}

// Offers the user to lists 1 to 18 in turn, each with its measure (the ratio
// only with calls). A deleted user is the caller's to leave out.
void OfferUser(const UserRecord& user, RankTables& tables = Rankings, const EntryHolder& holder = {});

// The same for the user's increase over a period, to that period's lists:
// the ratio is the posts per call within the period.
void OfferIncrease(const UserRecord& user, const Counters& increase, RankTables& tables, const EntryHolder& holder);
