#include "ranking/user_offers.h"

#include <algorithm>
#include <cstdint>

#include "ranking/rank_tables.h"

std::optional<std::int64_t> PostCallRatio(std::int64_t messagesPosted, std::int64_t calls) {
  if (calls < 1) return std::nullopt;
  // No count a BBS keeps comes near the 64-bit limit; a garbled one must not overflow.
  constexpr std::int64_t Limit = INT64_MAX / 100;
  return std::clamp(messagesPosted, -Limit, Limit) * 100 / calls;
}

void OfferUser(const UserRecord& user) {
  InsertRanked(1, user.Name, user.MessagesPosted, user.Utf8Name);
  InsertRanked(2, user.Name, user.MessagesPosted, user.Utf8Name);
  if (const auto ratio = PostCallRatio(user.MessagesPosted, user.Calls)) {
    InsertRanked(3, user.Name, *ratio, user.Utf8Name);
    InsertRanked(4, user.Name, *ratio, user.Utf8Name);
  }
  InsertRanked(5, user.Name, user.Calls, user.Utf8Name);
  InsertRanked(6, user.Name, user.Calls, user.Utf8Name);
  InsertRanked(7, user.Name, user.MinutesOnline, user.Utf8Name);
  InsertRanked(8, user.Name, user.MinutesOnline, user.Utf8Name);
  InsertRanked(9, user.Name, user.Uploads, user.Utf8Name);
  InsertRanked(10, user.Name, user.Uploads, user.Utf8Name);
  InsertRanked(11, user.Name, user.Downloads, user.Utf8Name);
  InsertRanked(12, user.Name, user.Downloads, user.Utf8Name);
  InsertRanked(13, user.Name, user.PrivateMailPosted, user.Utf8Name);
  InsertRanked(14, user.Name, user.PrivateMailPosted, user.Utf8Name);
  InsertRanked(15, user.Name, user.UploadK, user.Utf8Name);
  InsertRanked(16, user.Name, user.UploadK, user.Utf8Name);
  InsertRanked(17, user.Name, user.DownloadK, user.Utf8Name);
  InsertRanked(18, user.Name, user.DownloadK, user.Utf8Name);
}
