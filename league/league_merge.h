#pragma once

// The hub's merge: every packet of the inbox checked as hostile, the newest
// valid one of each member kept, and their lists merged exactly into the
// league's. A network's top ten are among its boards' top tens, so the
// packets' lists are all a merge needs.

#include <cstdint>
#include <optional>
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

// A valid packet of a member, kept until the merge.
struct CheckedPacket {
  std::size_t Member = 0;
  LeagueBody Body;
  std::string Digest;
  std::string File;
};

// The merge a packet at a time: the bytes of each go once it is checked,
// and only the newest valid packet of each member is kept, so that an inbox
// flooded with files costs no more memory than its members' lists.
class LeagueMerger {
 public:
  LeagueMerger(const std::vector<LeagueMember>& members, const LeagueState& state, const MergeClock& clock);

  void Offer(const InboxPacket& packet);
  // A file refused before it could be offered (too large, not a regular file).
  void Refuse(const std::string& file, const std::string& reason);
  LeagueMerge Finish(const std::string& leagueName) const;

 private:
  const std::vector<LeagueMember>& members_;
  const LeagueState& state_;
  MergeClock clock_;
  std::vector<std::optional<CheckedPacket>> best_;  // by member
  std::vector<Refusal> refused_;                    // in the inbox's order
};

// The same over packets read already.
LeagueMerge MergeLeague(const std::vector<InboxPacket>& inbox, const std::vector<LeagueMember>& members,
                        const LeagueState& state, const MergeClock& clock, const std::string& leagueName);
