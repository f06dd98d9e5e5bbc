#pragma once

// The hub's merge: every packet of the inbox checked as hostile, the newest
// valid one of each member kept, and their lists merged exactly into the
// league's. A network's top ten are among its boards' top tens, so the
// packets' lists are all a merge needs.

#include <cstdint>
#include <string>
#include <vector>

#include "league/league_body.h"
#include "league/league_members.h"
#include "league/league_state.h"

// A packet dated further ahead of the hub's clock than this is refused.
inline constexpr std::int64_t FutureSlackSeconds = 24 * 60 * 60;

struct InboxPacket {
  std::string File;   // as the refusal names it
  std::string Bytes;  // bounded by MaxPacketBytes already
};

struct Refusal {
  std::string File;
  std::string Reason;
};

struct LeagueMerge {
  LeagueBody League;  // kind league, not yet signed
  LeagueState State;  // what to remember once the league is written
  std::vector<Refusal> Refused;
};

struct MergeClock {
  std::int64_t Now = 0;  // seconds since 1970
  std::int32_t Day = 0;  // today, the day the league's periods count from
};

LeagueMerge MergeLeague(const std::vector<InboxPacket>& inbox, const std::vector<LeagueMember>& members,
                        const LeagueState& state, const MergeClock& clock, const std::string& leagueName);
