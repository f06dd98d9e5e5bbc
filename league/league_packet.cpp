/*
 * Builds a board's signed packet from its ranked lists and picks the sequence it carries.
 */
#include "league/league_packet.h"

#include <algorithm>
#include <charconv>

#include "league/league_body.h"
#include "platform/cp437.h"
#include "session/text_ops.h"

std::string MakePacket(const ListSet& own, const SecretKey& secret, const PacketStamp& stamp) {
  LeagueBody body;
  body.Kind = BodyKind::Packet;
  body.Board = ShownName(Cp437ToUtf8(TrimRight(TrimLeft(own.Board)).View()));
  body.Key = KeyText(PublicKeyOf(secret));
  body.Made = stamp.Made;
  body.Sequence = stamp.Sequence;
  body.Day = own.RankedOn;
  body.Scopes = ScopesOf(own);
  return SignedFile(BodyJson(body), secret);
}

std::uint64_t NextSequence(std::optional<std::string_view> kept, std::int64_t now) {
  std::uint64_t last = 0;
  // Missing or unreadable text leaves last at 0. Kept "41" at clock 1000 gives 1000; kept "1000"
  // at the same clock gives 1001.
  if (kept) std::from_chars(kept->data(), kept->data() + kept->size(), last);
  return std::max(last + 1, static_cast<std::uint64_t>(std::max<std::int64_t>(now, 0)));
}
