#pragma once

// What each list measures, and one user offered to all eighteen.

#include <cstdint>
#include <optional>

#include "history/period_counts.h"
#include "ranking/rank_tables.h"
#include "userbase/user_record.h"

// Messages posted per call in percent, truncated toward zero; none for a user
// with no calls. Formed in 64 bits, so every 32-bit count gives the exact
// ratio (327 messages in one call are 32700, 400 are 40000).
std::optional<std::int64_t> PostCallRatio(std::int64_t messagesPosted, std::int64_t calls);

// Offers the user to lists 1 to 18 in turn, each with its measure: messages
// posted, post/call ratio (only with calls), calls, minutes online, uploads,
// downloads, private mail, KB uploaded, KB downloaded. A deleted user is the
// caller's to leave out.
void OfferUser(const UserRecord& user, RankTables& tables = Rankings, const EntryHolder& holder = {});

// The same for the user's increase over a period, to that period's lists:
// the ratio is the posts per call within the period.
void OfferIncrease(const UserRecord& user, const Counters& increase, RankTables& tables, const EntryHolder& holder);
