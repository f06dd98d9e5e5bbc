#pragma once

// The JSON body of a league file, a board's packet ("kind": "packet") and
// the hub's league ("kind": "league") alike:
//
//   {"kind": "packet", "board": "...", "key": "BASE64", "made": 1799999999,
//    "sequence": 1799999999, "day": 20821,
//    "scopes": [{"period": "all", "lists": [{"number": 1, "kept": true,
//                "entries": [["NAME", 412], ...]}, ...]}, ...]}
//
// "period" is "all", "month", "week", "7days" or "30days", "day" the day the
// periods count from; every scope has lists 1 to 18 and each at most ten
// entries, the places users took. A league also names its "boards" in the
// members' order, and each list the "counted" boards by their index there.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "history/periods.h"
#include "ranking/list_set.h"
#include "ranking/rank_tables.h"

// A packet is bounded before it is read, its names and counts by the parser.
inline constexpr std::size_t MaxPacketBytes = 512 * 1024;
inline constexpr std::size_t MaxLeagueBytes = 32 * 1024 * 1024;
inline constexpr std::size_t MaxNameBytes = 144;
inline constexpr std::size_t MaxLeagueBoards = 10000;

struct LeagueEntry {
  std::string Name;  // UTF-8, no control codes
  std::int64_t Value = 0;
};

struct LeagueList {
  bool Kept = true;
  std::vector<LeagueEntry> Entries;  // at most ten, best first
  std::vector<std::size_t> Counted;  // a league's: indexes into its boards
};

struct LeagueScope {
  std::optional<Period> Of;
  std::array<LeagueList, RankListCount> Lists;  // list n at n - 1
};

enum class BodyKind : std::uint8_t { Packet, League };

struct LeagueBody {
  BodyKind Kind = BodyKind::Packet;
  std::string Board;
  std::string Key;
  std::int64_t Made = 0;
  std::uint64_t Sequence = 0;
  std::int32_t Day = 0;
  std::vector<std::string> Boards;  // a league's
  std::vector<LeagueScope> Scopes;  // all time first
};

std::string BodyJson(const LeagueBody& body);

// The body checked field by field; nothing and the reason when any is wrong.
std::optional<LeagueBody> ParseBody(std::string_view json, std::string& error);

// A text from outside as it may be shown or logged: valid UTF-8, every
// control code and bidirectional override a '?', at most LIMIT bytes of
// whole characters; a name at most MaxNameBytes.
std::string Printable(std::string_view utf8, std::size_t limit);
std::string ShownName(std::string_view utf8);

// A board's scopes from its lists: only the places its users took.
std::vector<LeagueScope> ScopesOf(const ListSet& set);

// The lists of a league body, for the pages and the door.
ListSet ListSetOf(const LeagueBody& league);
