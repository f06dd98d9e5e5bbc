#include "ranking/user_offers.h"

#include "ranking/rank_tables.h"

std::optional<std::int32_t> PostCallRatio(std::int16_t messagesPosted, std::int16_t calls) {
  if (calls < 1) return std::nullopt;
  return std::int32_t{messagesPosted} * 100 / calls;
}

void OfferUser(const UserRecord& user) {
  InsertRanked(1, user.Name, user.MessagesPosted);
  InsertRanked(2, user.Name, user.MessagesPosted);
  if (const auto ratio = PostCallRatio(user.MessagesPosted, user.Calls)) {
    InsertRanked(3, user.Name, *ratio);
    InsertRanked(4, user.Name, *ratio);
  }
  InsertRanked(5, user.Name, user.Calls);
  InsertRanked(6, user.Name, user.Calls);
  InsertRanked(7, user.Name, user.MinutesOnline);
  InsertRanked(8, user.Name, user.MinutesOnline);
  InsertRanked(9, user.Name, user.Uploads);
  InsertRanked(10, user.Name, user.Uploads);
  InsertRanked(11, user.Name, user.Downloads);
  InsertRanked(12, user.Name, user.Downloads);
  InsertRanked(13, user.Name, user.PrivateMailPosted);
  InsertRanked(14, user.Name, user.PrivateMailPosted);
  InsertRanked(15, user.Name, user.UploadK);
  InsertRanked(16, user.Name, user.UploadK);
  InsertRanked(17, user.Name, user.DownloadK);
  InsertRanked(18, user.Name, user.DownloadK);
}
