#include "ranking/standing.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/ascii_case.h"
#include "platform/cp437.h"
#include "ranking/user_offers.h"

namespace {

constexpr std::array<std::string_view, 10> ReasonTexts{
    "The drop file names no caller, so no standing can be shown",
    "The sysop is not ranked in the lists",
    "Your name is left out of the lists by the sysop",
    "Your account is deleted or inactive, so it is not ranked",
    "A guest account is not ranked",
    "No user of the BBS has your name or number",
    "Your user number belongs to another name, so no standing is shown",
    "Two users of the BBS have your name, so no standing is shown",
    "The user base could not be read, so no standing is shown",
    "The user base changed while it was read, so no standing is shown",
};

constexpr bool IsTop(RankRule rule) { return rule == RankRule::TopEarlierAhead || rule == RankRule::TopLaterAhead; }
constexpr bool EarlierAhead(RankRule rule) {
  return rule == RankRule::TopEarlierAhead || rule == RankRule::LowestEarlierAhead;
}

// The bound of the values that go before `pivot` (strictly, or at it too) in
// a list of this rule; none where no value can.
std::optional<std::int64_t> BoundBeyond(RankRule rule, std::int64_t pivot, bool strictly) {
  if (!strictly) return pivot;
  if (IsTop(rule)) return pivot == INT64_MAX ? std::nullopt : std::optional(pivot + 1);
  return pivot == INT64_MIN ? std::nullopt : std::optional(pivot - 1);
}

// The lists' own test of a place, as a bound (TakesAPlace).
std::optional<std::int64_t> TakesBound(RankFamily family, int listNumber) {
  const RankRule rule = RuleOf(family, listNumber);
  if (family == RankFamily::Telegard) return BoundBeyond(rule, StartValueOf(listNumber), EarlierAhead(rule));
  return IsTop(rule) ? std::optional<std::int64_t>(1) : std::optional<std::int64_t>(INT64_MAX);
}

// Of two values ahead of the caller, the one nearer them.
std::int64_t RankedLower(RankRule rule, std::int64_t one, std::int64_t other) {
  return IsTop(rule) ? std::min(one, other) : std::max(one, other);
}

// The nearer of two bounds of one list, whose values must pass both.
std::int64_t Tighter(RankRule rule, std::int64_t one, std::int64_t other) {
  return IsTop(rule) ? std::max(one, other) : std::min(one, other);
}

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// `given` trimmed already: it is matched against every user of a walk.
bool SameName(const UserRecord& record, std::string_view given) {
  if (given.empty()) return false;
  if (!record.Utf8Name.Empty() && SameIgnoringAsciiCase(Trimmed(record.Utf8Name.View()), given)) return true;
  // The lists keep the first 36 characters of a name.
  return SameIgnoringAsciiCase(Trimmed(record.Name.View()), Trimmed(given.substr(0, 36)));
}

// Garbled counters must not overflow: the gap between two is held at the 64-bit limit.
std::int64_t Gap(std::int64_t from, std::int64_t to) {
  std::int64_t gap = 0;
  if (__builtin_sub_overflow(to, from, &gap) || gap == INT64_MIN) return INT64_MAX;
  return gap < 0 ? -gap : gap;
}

// What it takes to pass the user just above: their value reached, or one
// beyond it where a tie leaves them ahead. Of equal values the one ranked
// lowest is the last offered where the earlier stays ahead, else the first:
// the caller passes it at a tie when it was offered after the caller, or
// before them, in that order.
std::int64_t ToPass(RankRule rule, std::int64_t above, bool heldLater, bool heldEarlier, std::int64_t value) {
  const std::int64_t distance = Gap(value, above);
  if (distance == INT64_MAX) return distance;
  return (EarlierAhead(rule) ? heldLater : heldEarlier) ? distance : distance + 1;
}

}  // namespace

std::string_view UnrankedText(Unranked reason) { return ReasonTexts[static_cast<std::size_t>(reason)]; }

std::array<std::optional<std::int64_t>, MeasureCount> MeasureValues(const Counters& counters) {
  std::array<std::optional<std::int64_t>, MeasureCount> values;
  for (std::size_t measure = 0; measure < values.size(); ++measure) {
    values[measure] = MeasureValue(static_cast<Measure>(measure), counters);
  }
  return values;
}

StandingPass::StandingPass(CallerIdentity caller, bool sysopRanked) : caller_(std::move(caller)) {
  caller_.Name = std::string(Trimmed(caller_.Name));
  caller_.RealName = std::string(Trimmed(caller_.RealName));
  if (caller_.Number == 0 && caller_.Name.empty()) {
    before_ = Unranked::NoCaller;
  } else if ((caller_.Number == 1 || caller_.NamedAsSysop) && !sysopRanked) {
    // Sources do not hand out the sysop's account unless it is ranked.
    before_ = Unranked::Sysop;
  } else if (SameIgnoringAsciiCase(caller_.Name, "guest")) {
    before_ = Unranked::Guest;
  }
  reason_ = before_;
}

void StandingPass::Start(const MeasuresKept& kept, RankFamily family) {
  started_ = true;
  family_ = family;
  kept_ = kept;
  for (int list = 1; list <= RankListCount; ++list) keeps_[list] = kept.KeepsList(list);
  met_ = false;
  expected_ = false;
  expectedIncreases_.reset();
  sawInactive_ = false;
  allTime_ = {};
  periods_ = {};
  ForgetEarlier();
  reason_ = before_;
}

bool StandingPass::Matches(const UserRecord& record) const {
  return SameName(record, caller_.Name) || SameName(record, caller_.RealName);
}

std::optional<std::int32_t> StandingPass::NumberSought() const {
  if (reason_ || caller_.Number == 0) return std::nullopt;
  return caller_.Number;
}

void StandingPass::Expect(const std::optional<UserEntry>& user, bool offered, const PeriodCounters* increases) {
  if (reason_) return;
  if (!user) {
    reason_ = Unranked::NoSuchUser;
    return;
  }
  if (!TakeCallerEntry(*user, offered)) return;
  expected_ = true;
  TakeCaller(allTime_, CountersOf(user->Record));
  if (!increases) return;
  expectedIncreases_ = *increases;
  TakePeriods(*increases);
}

void StandingPass::TakePeriods(const PeriodCounters& increases) {
  for (std::size_t period = 0; period < periods_.size(); ++period) {
    if (increases[period] != Counters{}) TakeCaller(periods_[period], increases[period]);
  }
}

bool StandingPass::TakeCallerEntry(const UserEntry& user, bool offered) {
  if (caller_.Number != 0 && caller_.NumberChecked && !Matches(user.Record)) {
    reason_ = Unranked::NameDiffers;
    return false;
  }
  if (!user.Ranked) {
    // By name, an old account of the same name may be followed by the live one.
    sawInactive_ = true;
    if (caller_.Number != 0) reason_ = Unranked::Inactive;
    return false;
  }
  if (!offered) {
    reason_ = Unranked::Excluded;
    return false;
  }
  name_ = user.Record.Name;
  utf8Name_ = user.Record.Utf8Name.Empty() ? Cp437ToUtf8(name_.View()) : user.Record.Utf8Name.Str();
  number_ = user.UserNumber;
  return true;
}

void StandingPass::See(const UserEntry& user, bool offered, const PeriodCounters* increases) {
  if (reason_) return;
  // Sources hand out users by number: past the caller's, no later user can be the caller.
  if (!met_ && caller_.Number != 0 && user.UserNumber > caller_.Number) {
    reason_ = expected_ ? Unranked::BaseChanged : Unranked::NoSuchUser;
    ForgetEarlier();
    return;
  }
  if (caller_.Number != 0 ? user.UserNumber == caller_.Number : Matches(user.Record)) {
    const bool metBefore = met_;
    Meet(user, offered, increases);
    if (reason_ || met_ != metBefore) return;
  }
  if (!offered) return;
  if (met_) {
    Count(allTime_, user.Record, true);
    if (increases) CountPeriods(*increases, true);
    return;
  }
  if (expected_) {
    Count(allTime_, user.Record, false);
  } else {
    KeepEarlier(CountersOf(user.Record));
  }
  if (!increases || *increases == PeriodCounters{}) return;
  if (expectedIncreases_) {
    CountPeriods(*increases, false);
  } else {
    earlierPeriods_.push_back(*increases);
  }
}

void StandingPass::Meet(const UserEntry& user, bool offered, const PeriodCounters* increases) {
  if (met_) {
    if (offered) reason_ = Unranked::TwoUsers;
    return;
  }
  if (expected_) {
    // The entry read first stands for the caller only if the walk finds the same person there.
    if (!offered || !SameName(user.Record, Trimmed(name_.View()))) {
      reason_ = Unranked::BaseChanged;
      ForgetEarlier();
      return;
    }
  } else if (!TakeCallerEntry(user, offered)) {
    return;
  } else {
    TakeCaller(allTime_, CountersOf(user.Record));
  }
  following_ = increases != nullptr;
  if (!expectedIncreases_) {
    if (increases) TakePeriods(*increases);
  } else if (increases && *increases != *expectedIncreases_) {
    // The users before were counted against the increases read ahead.
    reason_ = Unranked::BaseChanged;
    ForgetEarlier();
    return;
  }
  met_ = true;
  CountEarlier();
}

// Everyone before the caller not yet counted, now that the caller's values tell who is ahead.
void StandingPass::CountEarlier() {
  for (const NarrowCounters& narrow : earlier_) {
    Counters allTime;
    std::copy(narrow.begin(), narrow.end(), allTime.begin());
    Count(allTime_, allTime, false);
  }
  for (const Counters& allTime : earlierWide_) Count(allTime_, allTime, false);
  for (const PeriodCounters& increases : earlierPeriods_) CountPeriods(increases, false);
  ForgetEarlier();
}

void StandingPass::KeepEarlier(const Counters& counters) {
  const auto fits = [](std::int64_t count) { return count >= INT32_MIN && count <= INT32_MAX; };
  if (!std::all_of(counters.begin(), counters.end(), fits)) return earlierWide_.push_back(counters);
  NarrowCounters& narrow = earlier_.emplace_back();
  for (std::size_t index = 0; index < counters.size(); ++index)
    narrow[index] = static_cast<std::int32_t>(counters[index]);
}

// Their memory given back, not only emptied: a big board's may be tens of MB.
void StandingPass::ForgetEarlier() {
  std::deque<NarrowCounters>().swap(earlier_);
  std::deque<Counters>().swap(earlierWide_);
  std::deque<PeriodCounters>().swap(earlierPeriods_);
}

void StandingPass::TakeCaller(Table& table, const Counters& counters) {
  table.Counted = true;
  table.Values = MeasureValues(counters);
  OneBased<ListBounds, RankListCount> bounds;
  for (int list = 1; list <= RankListCount; ++list) {
    const std::optional<std::int64_t>& mine = table.Values[static_cast<std::size_t>(MeasureOfList(list))];
    table.Mine[list] = mine.value_or(0);
    table.Listed[list] = mine && keeps_[list] && TakesAPlace(family_, list, *mine);
    const RankRule rule = RuleOf(family_, list);
    const std::optional<std::int64_t> takes = keeps_[list] ? TakesBound(family_, list) : std::nullopt;
    bounds[list].Takes = takes;
    // Offered after the caller, a user is ahead by going before them; offered before, unless the caller goes before it.
    for (const bool later : {false, true}) {
      const std::optional<std::int64_t> beats =
          BoundBeyond(rule, table.Mine[list], later ? EarlierAhead(rule) : !EarlierAhead(rule));
      if (takes && mine && beats) bounds[list].Ahead[later] = Tighter(rule, *takes, *beats);
    }
  }
  table.Counts.Start(bounds, table.Listed);
}

void StandingPass::CountPeriods(const PeriodCounters& increases, bool later) {
  for (std::size_t period = 0; period < periods_.size(); ++period) {
    // A period's lists rank only the users with something counted in it.
    if (increases[period] != Counters{}) Count(periods_[period], increases[period], later);
  }
}

template <typename Counts>
void StandingPass::Count(Table& table, const Counts& counts, bool later) {
  if (table.Counted) table.Counts.Count(counts, later);
}

Standing StandingPass::Finish(bool periodsRanked) {
  if (!started_) return NoUserBase();
  Standing standing;
  if (!reason_ && !met_) {
    reason_ = expected_ ? Unranked::BaseChanged : sawInactive_ ? Unranked::Inactive : Unranked::NoSuchUser;
  }
  standing.Reason = reason_;
  if (reason_) return standing;
  standing.Name = name_;
  standing.Utf8Name = utf8Name_;
  standing.UserNumber = number_;
  standing.Kept = kept_;
  standing.PeriodsCounted = periodsRanked && following_;
  const auto finish = [&](const Table& table, TableStanding& out) {
    out.Counted = table.Counted;
    out.Values = table.Values;
    for (int list = 1; list <= RankListCount; ++list) {
      ListPlace& place = out.Places[list];
      const PlaceCounts& counts = table.Counts;
      place.Listed = table.Listed[list];
      place.Ahead = counts.Ahead(list, false) + counts.Ahead(list, true);
      place.Of = counts.Of(list);
      if (place.Ahead == 0) continue;
      const RankRule rule = RuleOf(family_, list);
      const bool earlier = counts.Ahead(list, false) != 0, later = counts.Ahead(list, true) != 0;
      const std::int64_t above = !earlier ? counts.Above(list, true)
                                 : !later ? counts.Above(list, false)
                                          : RankedLower(rule, counts.Above(list, false), counts.Above(list, true));
      place.Above = above;
      place.ToPass = ToPass(rule, above, later && counts.Above(list, true) == above,
                            earlier && counts.Above(list, false) == above, table.Mine[list]);
    }
  };
  finish(allTime_, standing.AllTime);
  for (std::size_t period = 0; period < periods_.size(); ++period) finish(periods_[period], standing.Periods[period]);
  return standing;
}

Standing StandingPass::NoUserBase() {
  Standing standing;
  standing.Reason = Unranked::NoUserBase;
  return standing;
}
