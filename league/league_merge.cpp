/*
 * Merges the boards' signed packets into one unsigned league body. Offer runs each packet through
 * Check and keeps at most one per member in best_, indexed like the members, while refusals gather
 * in refused_. Finish then builds a scope without a period and one for each period some kept
 * packet has, merging every list through MergeList. It also returns the state updated with the
 * accepted sequences, leaving the caller's state untouched.
 */
#include "league/league_merge.h"

#include <algorithm>
#include <optional>
#include <variant>

namespace {

std::optional<std::size_t> MemberOf(const std::vector<LeagueMember>& members, const PublicKey& key) {
  for (std::size_t index = 0; index < members.size(); ++index) {
    if (members[index].Key == key) return index;
  }
  return std::nullopt;
}

// The signature is checked before the body is parsed at all.
std::variant<CheckedPacket, std::string> Check(const InboxPacket& packet, const std::vector<LeagueMember>& members,
                                               const LeagueState& state, const MergeClock& clock) {
  // A string result is the refusal's reason. The steps build on each other: the key picks the
  // member, that member's key verifies the signature, and only then do the body's own claims
  // count.
  std::string error;
  const std::optional<SignedParts> parts = SplitSigned(packet.Bytes, error);
  if (!parts) return error;
  const std::optional<std::size_t> member = MemberOf(members, parts->Key);
  if (!member) return "signed by " + KeyText(parts->Key) + ", a board not in the members";
  if (!SignatureHolds(*parts, members[*member].Key)) return "not signed by the key of " + members[*member].Name;
  std::optional<LeagueBody> body = ParseBody(parts->Body, error);
  if (!body) return error;
  if (body->Kind != BodyKind::Packet) return "not a board's packet";
  const std::string key = KeyText(parts->Key);
  // The signature covers the body but not the key written on the first line, so the key named in
  // the body must match it.
  if (body->Key != key) return "its key is not the one that signed it";
  // Exactly 24 hours ahead still passes, and old dates are not refused here; the sequence is what
  // rules out old packets.
  if (body->Made > clock.Now + FutureSlackSeconds) return "dated too far in the future";
  // A signature stands for its body: libsodium takes none but the one canonical form.
  const std::string digest = DigestText({reinterpret_cast<const char*>(parts->Sig.data()), parts->Sig.size()});
  const Freshness freshness = FreshnessOf(state, key, body->Sequence, digest);
  // Same is let through, so merging an unchanged inbox again gives its boards their places again.
  // Replay is only returned for a key found in the state, so state.at cannot throw below.
  if (freshness == Freshness::Replay) {
    return "a replay: sequence " + std::to_string(body->Sequence) + " is not above " +
           std::to_string(state.at(key).Sequence) + ", the last accepted from " + members[*member].Name;
  }
  return CheckedPacket{*member, std::move(*body), digest, packet.File};
}

// Name points into a kept packet's entry, so the packets must stay in place until the merged names
// are built.
struct Ranked {
  std::int64_t Value;
  std::size_t Board;
  std::size_t Place;
  const std::string* Name;
};

// Ordered by value, equal values by the boards' order, then as each board ranked them.
LeagueList MergeList(int number, const std::vector<const CheckedPacket*>& best,
                     const std::vector<LeagueMember>& members, std::optional<Period> period) {
  LeagueList merged;
  std::vector<Ranked> entries;
  bool anyScope = false;
  for (std::size_t board = 0; board < best.size(); ++board) {
    if (best[board] == nullptr) continue;
    // An empty period equals only a scope that has no period either, so one search serves both
    // kinds of scope.
    const auto scope = std::find_if(best[board]->Body.Scopes.begin(), best[board]->Body.Scopes.end(),
                                    [&](const LeagueScope& of) { return of.Of == period; });
    if (scope == best[board]->Body.Scopes.end()) continue;
    anyScope = true;
    const LeagueList& list = scope->Lists[number - 1];
    if (!list.Kept) continue;
    // Holds member indexes, which are also the indexes into the league's Boards. A board that
    // keeps the list counts even when its list is empty.
    merged.Counted.push_back(board);
    for (std::size_t place = 0; place < list.Entries.size(); ++place) {
      entries.push_back({list.Entries[place].Value, board, place, &list.Entries[place].Name});
    }
  }
  // Not kept only when some board has this scope but none of those keeps the list; with no such
  // scope at all it stays kept and empty.
  merged.Kept = !anyScope || !merged.Counted.empty();
  // Odd numbers rank the highest first, even ones the lowest. With 50 and 30 from board 0 and 50
  // and 40 from board 1, an odd list gives 50 (board 0), 50 (board 1), 40, 30.
  const bool top = number % 2 == 1;
  std::sort(entries.begin(), entries.end(), [top](const Ranked& left, const Ranked& right) {
    if (left.Value != right.Value) return top ? left.Value > right.Value : left.Value < right.Value;
    // Board and place together are unique, so the order is total and the same input sorts the same
    // way although std::sort is not stable.
    if (left.Board != right.Board) return left.Board < right.Board;
    return left.Place < right.Place;
  });
  // Cut only after sorting, or better entries of later boards would be lost.
  entries.resize(std::min<std::size_t>(entries.size(), RankedEntries));
  for (const Ranked& entry : entries) {
    merged.Entries.push_back({ShownName(*entry.Name + " @ " + members[entry.Board].Name), entry.Value});
  }
  return merged;
}

bool AnyHas(const std::vector<const CheckedPacket*>& best, Period period) {
  return std::any_of(best.begin(), best.end(), [period](const CheckedPacket* checked) {
    return checked != nullptr && std::any_of(checked->Body.Scopes.begin(), checked->Body.Scopes.end(),
                                             [period](const LeagueScope& scope) { return scope.Of == period; });
  });
}

LeagueScope MergeScope(std::optional<Period> period, const std::vector<const CheckedPacket*>& best,
                       const std::vector<LeagueMember>& members) {
  LeagueScope scope;
  scope.Of = period;
  for (int number = 1; number <= RankListCount; ++number)
    scope.Lists[number - 1] = MergeList(number, best, members, period);
  return scope;
}

}  // namespace

// Members and state are held by reference and must outlive the merger; the clock is copied.
LeagueMerger::LeagueMerger(const std::vector<LeagueMember>& members, const LeagueState& state, const MergeClock& clock)
    : members_(members), state_(state), clock_(clock), best_(members.size()) {}

void LeagueMerger::Offer(const InboxPacket& packet) {
  std::variant<CheckedPacket, std::string> checked = Check(packet, members_, state_, clock_);
  if (std::holds_alternative<std::string>(checked)) {
    Refuse(packet.File, std::get<std::string>(checked));
    return;
  }
  // The newest of each member; a second of the same sequence with other bytes is a replay.
  CheckedPacket& offered = std::get<CheckedPacket>(checked);
  // With sequence 7 kept, 9 replaces it, 5 is dropped without a refusal, and 7 with the same
  // digest changes nothing. Another 7 with a different digest is refused, so the first one offered
  // stays.
  std::optional<CheckedPacket>& kept = best_[offered.Member];
  if (kept && kept->Body.Sequence == offered.Body.Sequence && kept->Digest != offered.Digest) {
    Refuse(packet.File, "a second packet of sequence " + std::to_string(offered.Body.Sequence));
    return;
  }
  if (!kept || offered.Body.Sequence > kept->Body.Sequence) kept = std::move(offered);
}

void LeagueMerger::Refuse(const std::string& file, const std::string& reason) { refused_.push_back({file, reason}); }

LeagueMerge LeagueMerger::Finish(const std::string& leagueName) const {
  std::vector<const CheckedPacket*> best;
  // The pointers lead into best_, which this const method leaves alone; null marks a member
  // without a valid packet.
  for (const std::optional<CheckedPacket>& kept : best_) best.push_back(kept ? &*kept : nullptr);
  LeagueMerge merge;
  merge.State = state_;
  merge.Refused = refused_;
  LeagueBody& league = merge.League;
  league.Kind = BodyKind::League;
  league.Board = leagueName;
  league.Made = clock_.Now;
  league.Sequence = static_cast<std::uint64_t>(clock_.Now);
  league.Day = clock_.Day;
  for (const LeagueMember& member : members_) league.Boards.push_back(member.Name);
  league.Scopes.push_back(MergeScope(std::nullopt, best, members_));
  for (const Period period : AllPeriods) {
    if (AnyHas(best, period)) league.Scopes.push_back(MergeScope(period, best, members_));
  }
  for (std::size_t member = 0; member < members_.size(); ++member) {
    // Members without a packet keep their earlier entry, so their old packets still count as
    // replays next time.
    if (best[member] != nullptr)
      merge.State[KeyText(members_[member].Key)] = {best[member]->Body.Sequence, best[member]->Digest};
  }
  return merge;
}

LeagueMerge MergeLeague(const std::vector<InboxPacket>& inbox, const std::vector<LeagueMember>& members,
                        const LeagueState& state, const MergeClock& clock, const std::string& leagueName) {
  LeagueMerger merger(members, state, clock);
  for (const InboxPacket& packet : inbox) merger.Offer(packet);
  return merger.Finish(leagueName);
}
