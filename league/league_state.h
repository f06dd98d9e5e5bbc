#pragma once

// What the hub remembers of each member between merges, in league.state in
// its node directory: one line a member, its key, the sequence of its last
// accepted packet and that packet's digest, so that the same packet merges
// again while an older one, or another of the same sequence, is a replay.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

inline constexpr const char* LeagueStateFile = "league.state";

struct AcceptedPacket {
  std::uint64_t Sequence = 0;
  std::string Digest;
};

using LeagueState = std::map<std::string, AcceptedPacket>;  // by the key's text

// Nothing, with the line and reason, when the file is not one the hub wrote.
std::optional<LeagueState> ParseLeagueState(std::string_view text, std::string& error);
std::string LeagueStateText(const LeagueState& state);

enum class Freshness : std::uint8_t { Newer, Same, Replay };

// A packet of the sequence and digest against what was accepted last.
Freshness FreshnessOf(const LeagueState& state, const std::string& key, std::uint64_t sequence,
                      const std::string& digest);
