/*
 * Converts the remembered sequences and digests between text and a map, and judges a packet
 * against them. The merge calls FreshnessOf for each verified packet; the map it hands back is
 * what LeagueStateText writes out for the next run's ParseLeagueState.
 */
#include "league/league_state.h"

#include <charconv>

#include "league/signed_file.h"

std::optional<LeagueState> ParseLeagueState(std::string_view text, std::string& error) {
  LeagueState state;
  int number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++number;
    if (line.empty()) continue;
    const std::size_t first = line.find(' ');
    const std::size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    AcceptedPacket packet;
    // In "KEY 12 abc" this is "12"; without a second blank it stays empty and the line is refused.
    const std::string_view sequence =
        second == std::string_view::npos ? std::string_view() : line.substr(first + 1, second - first - 1);
    const auto [at, failed] = std::from_chars(sequence.data(), sequence.data() + sequence.size(), packet.Sequence);
    // The number must fill its whole field: "12x", "-1" and a value beyond 64 bits are refused.
    if (second == std::string_view::npos || !KeyOfText(line.substr(0, first)) || failed != std::errc() ||
        at != sequence.data() + sequence.size() || sequence.empty()) {
      error = "line " + std::to_string(number) + " is not \"KEY SEQUENCE DIGEST\"";
      return std::nullopt;
    }
    // Taken as it stands, with nothing trimmed or checked.
    packet.Digest = line.substr(second + 1);
    // Of two lines with the same key, the later one wins.
    state[std::string(line.substr(0, first))] = packet;
  }
  return state;
}

std::string LeagueStateText(const LeagueState& state) {
  std::string text;
  for (const auto& [key, packet] : state)
    text += key + ' ' + std::to_string(packet.Sequence) + ' ' + packet.Digest + '\n';
  return text;
}

Freshness FreshnessOf(const LeagueState& state, const std::string& key, std::uint64_t sequence,
                      const std::string& digest) {
  const auto last = state.find(key);
  // With 12 accepted last, 13 is Newer, 12 with the same digest is Same, and 12 with another
  // digest or 11 is Replay.
  if (last == state.end() || sequence > last->second.Sequence) return Freshness::Newer;
  if (sequence == last->second.Sequence && digest == last->second.Digest) return Freshness::Same;
  return Freshness::Replay;
}
