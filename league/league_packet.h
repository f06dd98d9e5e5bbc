#pragma once

// A board's packet: its name and public key, when it was made, a sequence
// that only grows, and its top ten and lowest ten of every list of every
// period it ranks, signed with its key.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "league/signed_file.h"
#include "ranking/list_set.h"

struct PacketStamp {
  std::int64_t Made = 0;       // seconds since 1970
  std::uint64_t Sequence = 0;  // above every earlier one of the board
};

std::string MakePacket(const ListSet& own, const SecretKey& secret, const PacketStamp& stamp);

// The board's sequences are kept in league.seq in the node directory; the
// next is above the last one kept and never below the clock, so that a lost
// file still gives a sequence above those sent.
inline constexpr const char* SequenceFile = "league.seq";
std::uint64_t NextSequence(std::optional<std::string_view> kept, std::int64_t now);
