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

bool SameName(const UserRecord& record, std::string_view name) {
  const std::string_view given = Trimmed(name);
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

MeasureSet MeasureSetOf(const Counters& counters) {
  // history/period_counts.h: messages, private mail, uploads, downloads, KB up, KB down, minutes, calls.
  const std::optional<std::int64_t> ratio = PostCallRatio(counters[0], counters[7]);
  return {{counters[0], ratio.value_or(0), counters[7], counters[6], counters[2], counters[3], counters[1], counters[4],
           counters[5]},
          ratio.has_value()};
}

std::array<std::optional<std::int64_t>, MeasureCount> MeasureValues(const Counters& counters) {
  const MeasureSet set = MeasureSetOf(counters);
  std::array<std::optional<std::int64_t>, MeasureCount> values;
  for (std::size_t measure = 0; measure < values.size(); ++measure) values[measure] = set.Value[measure];
  if (!set.HasRatio) values[static_cast<std::size_t>(Measure::PostCallRatio)].reset();
  return values;
}

StandingPass::StandingPass(CallerIdentity caller, bool sysopRanked) : caller_(std::move(caller)) {
  if (caller_.Number == 0 && Trimmed(caller_.Name).empty()) {
    before_ = Unranked::NoCaller;
  } else if ((caller_.Number == 1 || caller_.NamedAsSysop) && !sysopRanked) {
    // Sources do not hand out the sysop's account unless it is ranked.
    before_ = Unranked::Sysop;
  } else if (SameIgnoringAsciiCase(Trimmed(caller_.Name), "guest")) {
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
  sawInactive_ = false;
  allTime_ = {};
  periods_ = {};
  earlier_.clear();
  earlierPeriods_.clear();
  reason_ = before_;
}

bool StandingPass::Matches(const UserRecord& record) const {
  return SameName(record, caller_.Name) || SameName(record, caller_.RealName);
}

std::optional<std::int32_t> StandingPass::NumberSought() const {
  if (reason_ || caller_.Number == 0) return std::nullopt;
  return caller_.Number;
}

void StandingPass::Expect(const std::optional<UserEntry>& user, bool offered) {
  if (reason_) return;
  if (!user) {
    reason_ = Unranked::NoSuchUser;
    return;
  }
  if (!TakeCallerEntry(*user, offered)) return;
  expected_ = true;
  TakeCaller(allTime_, CountersOf(user->Record));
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
    std::deque<Counters>().swap(earlier_);
    std::deque<PeriodCounters>().swap(earlierPeriods_);
    return;
  }
  if (caller_.Number != 0 ? user.UserNumber == caller_.Number : Matches(user.Record)) {
    const bool metBefore = met_;
    Meet(user, offered, increases);
    if (reason_ || met_ != metBefore) return;
  }
  if (!offered) return;
  if (met_) {
    CountAllTime<true>(CountersOf(user.Record));
    if (increases) CountPeriods<true>(*increases);
    return;
  }
  if (expected_) {
    CountAllTime<false>(CountersOf(user.Record));
  } else {
    earlier_.push_back(CountersOf(user.Record));
  }
  if (increases && *increases != PeriodCounters{}) earlierPeriods_.push_back(*increases);
}

void StandingPass::Meet(const UserEntry& user, bool offered, const PeriodCounters* increases) {
  if (met_) {
    if (offered) reason_ = Unranked::TwoUsers;
    return;
  }
  if (expected_) {
    // The entry read first stands for the caller only if the walk finds the same person there.
    if (!offered || !SameName(user.Record, name_.View())) {
      reason_ = Unranked::BaseChanged;
      std::deque<PeriodCounters>().swap(earlierPeriods_);
      return;
    }
  } else if (!TakeCallerEntry(user, offered)) {
    return;
  } else {
    TakeCaller(allTime_, CountersOf(user.Record));
  }
  following_ = increases != nullptr;
  for (std::size_t period = 0; increases && period < periods_.size(); ++period) {
    if ((*increases)[period] != Counters{}) TakeCaller(periods_[period], (*increases)[period]);
  }
  met_ = true;
  CountEarlier();
}

// Everyone before the caller not yet counted, now that the caller's values tell who is ahead.
void StandingPass::CountEarlier() {
  for (const Counters& allTime : earlier_) CountAllTime<false>(allTime);
  for (const PeriodCounters& increases : earlierPeriods_) CountPeriods<false>(increases);
  std::deque<Counters>().swap(earlier_);
  std::deque<PeriodCounters>().swap(earlierPeriods_);
}

void StandingPass::TakeCaller(Table& table, const Counters& counters) {
  table.Counted = true;
  table.Values = MeasureValues(counters);
  for (int list = 1; list <= RankListCount; ++list) {
    const std::optional<std::int64_t>& mine = table.Values[static_cast<std::size_t>(MeasureOfList(list))];
    table.HasMine[list] = mine.has_value();
    table.Mine[list] = mine.value_or(0);
    table.Listed[list] = mine && keeps_[list] && TakesAPlace(family_, list, *mine);
    table.Of[list] = table.Listed[list] ? 1 : 0;
    const RankRule rule = RuleOf(family_, list);
    const std::optional<std::int64_t> takes = TakesBound(family_, list);
    table.Takes[list] = keeps_[list] && takes;
    table.TakesAt[list] = takes.value_or(0);
    // Offered after the caller, a user is ahead by going before them; offered before, unless the caller goes before it.
    for (const bool later : {false, true}) {
      const std::optional<std::int64_t> beats =
          BoundBeyond(rule, table.Mine[list], later ? EarlierAhead(rule) : !EarlierAhead(rule));
      table.CanBeAhead[later][list] = table.Takes[list] && mine && beats;
      table.AheadAt[later][list] = beats ? Tighter(rule, table.TakesAt[list], *beats) : 0;
    }
  }
}

// The family is settled once a walk: each list's comparison is known when compiled.
template <bool Later>
void StandingPass::CountAllTime(const Counters& allTime) {
  if (family_ == RankFamily::Telegard) {
    Count<RankFamily::Telegard, Later>(allTime_, allTime);
  } else {
    Count<RankFamily::WideCounters, Later>(allTime_, allTime);
  }
}

template <bool Later>
void StandingPass::CountPeriods(const PeriodCounters& increases) {
  for (std::size_t period = 0; period < periods_.size(); ++period) {
    // A period's lists rank only the users with something counted in it.
    if (increases[period] == Counters{}) continue;
    if (family_ == RankFamily::Telegard) {
      Count<RankFamily::Telegard, Later>(periods_[period], increases[period]);
    } else {
      Count<RankFamily::WideCounters, Later>(periods_[period], increases[period]);
    }
  }
}

// One list, its rule known when compiled: three comparisons a user, no branch.
template <RankFamily Family, int List, bool Later>
void StandingPass::CountList(Table& table, const MeasureSet& values) {
  constexpr RankRule Rule = RuleOf(Family, List);
  constexpr auto Index = static_cast<std::size_t>(MeasureOfList(List));
  constexpr bool Ratio = Index == static_cast<std::size_t>(Measure::PostCallRatio);
  const bool present = !Ratio || values.HasRatio;
  const std::int64_t value = values.Value[Index];
  const auto within = [value](std::int64_t bound) { return IsTop(Rule) ? value >= bound : value <= bound; };
  table.Of[List] += present && table.Takes[List] && within(table.TakesAt[List]);
  const bool ahead = present && table.CanBeAhead[Later][List] && within(table.AheadAt[Later][List]);
  std::int64_t& above = table.Above[Later][List];
  const bool first = table.Ahead[Later][List] == 0;
  table.Ahead[Later][List] += ahead;
  const std::int64_t nearer = IsTop(Rule) ? std::min(above, value) : std::max(above, value);
  above = ahead ? (first ? value : nearer) : above;
}

template <RankFamily Family, bool Later>
void StandingPass::Count(Table& table, const Counters& counters) const {
  if (!table.Counted) return;
  const MeasureSet values = MeasureSetOf(counters);
  [&]<int... Lists>(std::integer_sequence<int, Lists...>) { (CountList<Family, Lists + 1, Later>(table, values), ...); }
  (std::make_integer_sequence<int, RankListCount>{});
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
      place.Listed = table.Listed[list];
      place.Ahead = table.Ahead[0][list] + table.Ahead[1][list];
      place.Of = table.Of[list];
      if (place.Ahead == 0) continue;
      const RankRule rule = RuleOf(family_, list);
      const bool earlier = table.Ahead[0][list] != 0, later = table.Ahead[1][list] != 0;
      const std::int64_t above = !earlier ? table.Above[1][list]
                                 : !later ? table.Above[0][list]
                                          : RankedLower(rule, table.Above[0][list], table.Above[1][list]);
      place.Above = above;
      place.ToPass = ToPass(rule, above, later && table.Above[1][list] == above,
                            earlier && table.Above[0][list] == above, table.Mine[list]);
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
