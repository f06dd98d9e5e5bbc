#include "ranking/user_offers.h"

#include <algorithm>
#include <cstdint>

namespace {

struct Values {
  std::int64_t MessagesPosted;
  std::int64_t PrivateMailPosted;
  std::int64_t Uploads;
  std::int64_t Downloads;
  std::int64_t UploadK;
  std::int64_t DownloadK;
  std::int64_t MinutesOnline;
  std::int64_t Calls;
};

void Offer(const UserRecord& user, const Values& values, RankTables& tables, const EntryHolder& holder) {
  const auto insert = [&](int list, std::int64_t value) {
    InsertRanked(list, user.Name, value, user.Utf8Name, tables, holder);
  };
  insert(1, values.MessagesPosted);
  insert(2, values.MessagesPosted);
  if (const auto ratio = PostCallRatio(values.MessagesPosted, values.Calls)) {
    insert(3, *ratio);
    insert(4, *ratio);
  }
  insert(5, values.Calls);
  insert(6, values.Calls);
  insert(7, values.MinutesOnline);
  insert(8, values.MinutesOnline);
  insert(9, values.Uploads);
  insert(10, values.Uploads);
  insert(11, values.Downloads);
  insert(12, values.Downloads);
  insert(13, values.PrivateMailPosted);
  insert(14, values.PrivateMailPosted);
  insert(15, values.UploadK);
  insert(16, values.UploadK);
  insert(17, values.DownloadK);
  insert(18, values.DownloadK);
}

}  // namespace

std::optional<std::int64_t> PostCallRatio(std::int64_t messagesPosted, std::int64_t calls) {
  if (calls < 1) return std::nullopt;
  // No count a BBS keeps comes near the 64-bit limit; a garbled one must not overflow.
  constexpr std::int64_t Limit = INT64_MAX / 100;
  return std::clamp(messagesPosted, -Limit, Limit) * 100 / calls;
}

void OfferUser(const UserRecord& user, RankTables& tables, const EntryHolder& holder) {
  Offer(user,
        {user.MessagesPosted, user.PrivateMailPosted, user.Uploads, user.Downloads, user.UploadK, user.DownloadK,
         user.MinutesOnline, user.Calls},
        tables, holder);
}

void OfferIncrease(const UserRecord& user, const Counters& increase, RankTables& tables, const EntryHolder& holder) {
  Offer(user, {increase[0], increase[1], increase[2], increase[3], increase[4], increase[5], increase[6], increase[7]},
        tables, holder);
}
