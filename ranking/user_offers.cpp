/*
 * Puts one user's counters into the ranking lists, each measure's value going to both its top and
 * its lowest list. OfferUser takes the counters from the record and OfferIncrease is handed a
 * period's; both share one path.
 */
#include "ranking/user_offers.h"

#include <utility>

namespace {

// Arguments rather than a closure's captures, so that they stay in registers
// across the insertions.
template <Measure Which>
void OfferTo(const UserRecord& user, const Counters& counters, RankTables& tables, const EntryHolder& holder) {
  // With no calls there is no ratio, so neither ratio list is offered the user; a count of 0 is
  // still a value and is offered.
  if (const std::optional<std::int64_t> value = MeasureValue(Which, counters)) {
    InsertRanked(TopListOf(Which), user.Name, *value, user.Utf8Name, tables, holder);
    InsertRanked(LowestListOf(Which), user.Name, *value, user.Utf8Name, tables, holder);
  }
}

// The comma fold expands left to right, so insertions follow the order of Measures.
template <std::size_t... Index>
void Offer(std::index_sequence<Index...>, const UserRecord& user, const Counters& counters, RankTables& tables,
           const EntryHolder& holder) {
  (OfferTo<Measures[Index].Which>(user, counters, tables, holder), ...);
}

void Offer(const UserRecord& user, const Counters& counters, RankTables& tables, const EntryHolder& holder) {
  Offer(std::make_index_sequence<MeasureCount>{}, user, counters, tables, holder);
}

}  // namespace

void OfferUser(const UserRecord& user, RankTables& tables, const EntryHolder& holder) {
  Offer(user, CountersOf(user), tables, holder);
}

void OfferIncrease(const UserRecord& user, const Counters& increase, RankTables& tables, const EntryHolder& holder) {
  Offer(user, increase, tables, holder);
}
