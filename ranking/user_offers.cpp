#include "ranking/user_offers.h"

namespace {

void Offer(const UserRecord& user, const Counters& counters, RankTables& tables, const EntryHolder& holder) {
  ForEachMeasure([&](auto index) {
    constexpr Measure measure = Measures[index].Which;
    if (const std::optional<std::int64_t> value = MeasureValue(measure, counters)) {
      InsertRanked(TopListOf(measure), user.Name, *value, user.Utf8Name, tables, holder);
      InsertRanked(LowestListOf(measure), user.Name, *value, user.Utf8Name, tables, holder);
    }
  });
}

}  // namespace

void OfferUser(const UserRecord& user, RankTables& tables, const EntryHolder& holder) {
  Offer(user, CountersOf(user), tables, holder);
}

void OfferIncrease(const UserRecord& user, const Counters& increase, RankTables& tables, const EntryHolder& holder) {
  Offer(user, increase, tables, holder);
}
