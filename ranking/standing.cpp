#include "ranking/standing.h"

#include <cstdlib>
#include <utility>

#include "platform/ascii_case.h"
#include "ranking/user_offers.h"

namespace {

constexpr std::array<std::string_view, 9> ReasonTexts{
    "The drop file names no caller, so no standing can be shown",
    "The sysop is not ranked in the lists",
    "Your name is left out of the lists by the sysop",
    "Your account is deleted or inactive, so it is not ranked",
    "A guest account is not ranked",
    "No user of the BBS has your name or number",
    "Your user number belongs to another name, so no standing is shown",
    "Two users of the BBS have your name, so no standing is shown",
    "The user base could not be read, so no standing is shown",
};

// What the lists take: a value that beats the start entries a list begins
// with (16-bit top lists take no 0, lowest lists no 1000 or more).
const RankTables& StartTables() {
  static const RankTables tables = [] {
    RankTables start;
    InitRankTables(start);
    return start;
  }();
  return tables;
}

bool ListTakes(int listNumber, std::int64_t value) {
  return GoesBefore(RuleOf(listNumber), value, StartTables().Lists[listNumber].Values[RankedEntries]);
}

// Whether user x is ranked above user y of one list, by the lists' own
// comparison: the one offered later goes before the other only when it beats it.
bool Ahead(RankRule rule, std::int64_t xValue, std::int64_t xPosition, std::int64_t yValue, std::int64_t yPosition) {
  if (xPosition < yPosition) return !GoesBefore(rule, yValue, xValue);
  return GoesBefore(rule, xValue, yValue);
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
// beyond it where a tie leaves them ahead.
std::int64_t ToPass(int listNumber, std::int64_t above, std::int64_t abovePosition, std::int64_t value,
                    std::int64_t position) {
  const std::int64_t distance = Gap(value, above);
  if (distance == INT64_MAX) return distance;
  return Ahead(RuleOf(listNumber), above, position, above, abovePosition) ? distance : distance + 1;
}

}  // namespace

std::string_view UnrankedText(Unranked reason) { return ReasonTexts[static_cast<std::size_t>(reason)]; }

std::array<std::optional<std::int64_t>, MeasureCount> MeasureValues(const Counters& counters) {
  // history/period_counts.h: messages, private mail, uploads, downloads, KB up, KB down, minutes, calls.
  return {counters[0], PostCallRatio(counters[0], counters[7]),
          counters[7], counters[6],
          counters[2], counters[3],
          counters[1], counters[4],
          counters[5]};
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

void StandingPass::Start(const MeasuresKept& kept) {
  started_ = true;
  kept_ = kept;
  met_ = false;
  sawInactive_ = false;
  position_ = 0;
  allTime_ = {};
  periods_ = {};
  earlier_.clear();
  earlierPeriods_.clear();
  reason_ = before_;
}

bool StandingPass::Matches(const UserRecord& record) const {
  return SameName(record, caller_.Name) || SameName(record, caller_.RealName);
}

void StandingPass::See(const UserEntry& user, bool offered, const PeriodCounters* increases) {
  if (reason_) return;
  if (caller_.Number != 0 ? user.UserNumber == caller_.Number : Matches(user.Record)) {
    const bool metBefore = met_;
    Meet(user, offered, increases);
    if (reason_ || met_ != metBefore) return;
  }
  if (!offered) return;
  ++position_;
  if (met_) {
    CountAllTables(CountersOf(user.Record), increases, position_);
    return;
  }
  earlier_.push_back(CountersOf(user.Record));
  if (increases) earlierPeriods_.push_back(*increases);
}

void StandingPass::Meet(const UserEntry& user, bool offered, const PeriodCounters* increases) {
  if (met_) {
    if (offered) reason_ = Unranked::TwoUsers;
    return;
  }
  if (caller_.Number != 0 && caller_.NumberChecked && !Matches(user.Record)) {
    reason_ = Unranked::NameDiffers;
    return;
  }
  if (!user.Ranked) {
    // By name, an old account of the same name may be followed by the live one.
    sawInactive_ = true;
    if (caller_.Number != 0) reason_ = Unranked::Inactive;
    return;
  }
  if (!offered) {
    reason_ = Unranked::Excluded;
    return;
  }
  ++position_;
  callerPosition_ = position_;
  name_ = user.Record.Name;
  number_ = user.UserNumber;
  following_ = increases != nullptr;
  const Counters counters = CountersOf(user.Record);
  allTime_.Counted = true;
  allTime_.Values = MeasureValues(counters);
  for (std::size_t period = 0; increases && period < periods_.size(); ++period) {
    periods_[period].Counted = (*increases)[period] != Counters{};
    periods_[period].Values = MeasureValues((*increases)[period]);
  }
  met_ = true;
  // Everyone before the caller, now that the caller's values tell who is ahead.
  for (std::size_t index = 0; index < earlier_.size(); ++index) {
    CountAllTables(earlier_[index], index < earlierPeriods_.size() ? &earlierPeriods_[index] : nullptr,
                   static_cast<std::int64_t>(index) + 1);
  }
  CountAllTables(counters, increases, callerPosition_);
  std::vector<Counters>().swap(earlier_);
  std::vector<PeriodCounters>().swap(earlierPeriods_);
}

void StandingPass::CountAllTables(const Counters& allTime, const PeriodCounters* increases, std::int64_t position) {
  Count(allTime_, allTime, position);
  if (!increases) return;
  for (std::size_t period = 0; period < periods_.size(); ++period) {
    // A period's lists rank only the users with something counted in it.
    if ((*increases)[period] != Counters{}) Count(periods_[period], (*increases)[period], position);
  }
}

void StandingPass::Count(Table& table, const Counters& counters, std::int64_t position) {
  if (!table.Counted) return;
  const std::array<std::optional<std::int64_t>, MeasureCount> values = MeasureValues(counters);
  for (int list = 1; list <= RankListCount; ++list) {
    const std::size_t measure = static_cast<std::size_t>(MeasureOfList(list));
    const std::optional<std::int64_t>& value = values[measure];
    if (!value || !kept_.KeepsList(list) || !ListTakes(list, *value)) continue;
    ListPlace& place = table.Places[list];
    ++place.Of;
    if (position == callerPosition_) {
      place.Listed = true;
      continue;
    }
    const std::optional<std::int64_t>& mine = table.Values[measure];
    const RankRule rule = RuleOf(list);
    if (mine && !Ahead(rule, *value, position, *mine, callerPosition_)) continue;
    ++place.Ahead;
    // The user ranked lowest of those ahead is the one just above.
    if (!place.Above || Ahead(rule, *place.Above, table.AbovePosition[list], *value, position)) {
      place.Above = *value;
      table.AbovePosition[list] = position;
    }
  }
}

Standing StandingPass::Finish(bool periodsRanked) {
  if (!started_) return NoUserBase();
  Standing standing;
  if (!reason_ && !met_) reason_ = sawInactive_ ? Unranked::Inactive : Unranked::NoSuchUser;
  standing.Reason = reason_;
  if (reason_) return standing;
  standing.Name = name_;
  standing.UserNumber = number_;
  standing.Kept = kept_;
  standing.PeriodsCounted = periodsRanked && following_;
  const auto finish = [&](const Table& table, TableStanding& out) {
    out.Counted = table.Counted;
    out.Values = table.Values;
    out.Places = table.Places;
    for (int list = 1; list <= RankListCount; ++list) {
      ListPlace& place = out.Places[list];
      const std::optional<std::int64_t>& mine = table.Values[static_cast<std::size_t>(MeasureOfList(list))];
      if (place.Above && mine)
        place.ToPass = ToPass(list, *place.Above, table.AbovePosition[list], *mine, callerPosition_);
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
