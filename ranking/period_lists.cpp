/*
 * Ranks the periods during one walk of the user base and keeps the results in variables of this
 * file, which outlive the pass. A PeriodPass is constructed, offered the users one by one, then
 * finished; periodsRanked turns true only at that end, so lists left half filled by a stop do not
 * count as ranked. After a stop the remaining users are passed over.
 */
#include "ranking/period_lists.h"

#include <cstdlib>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/runtime.h"
#include "ranking/user_offers.h"

namespace {

std::array<RankTables, PeriodCount> periodRankings;
bool periodsRanked = false;
std::int32_t rankedOn = 0;
std::string problem;
bool damaged = false;

// The same base however a setting spells its path.
std::string WholePathOf(const std::string& dosPath) {
  const std::string path = ResolveDosPath(dosPath);
  char* whole = realpath(path.c_str(), nullptr);
  // realpath fails on a path that does not exist, among others; the unresolved path then serves.
  if (whole == nullptr) return path;
  std::string resolved(whole);
  std::free(whole);
  return resolved;
}

}  // namespace

RankTables& PeriodRankings(Period period) { return periodRankings[IndexOf(period)]; }

bool PeriodListsRanked() { return periodsRanked; }

std::int32_t PeriodsRankedOn() { return rankedOn; }

const std::string& HistoryProblem() { return problem; }

bool HistoryDamaged() { return damaged; }

const RankTables& RankingsOf(std::optional<Period> period) { return period ? PeriodRankings(*period) : Rankings; }

PeriodPass::PeriodPass(const UserBaseChoice& userBase, const MeasuresKept& kept,
                       const std::optional<std::string>& historyPath) {
  periodsRanked = false;
  problem.clear();
  damaged = false;
  // Without a history the tables and the day keep what they held; periodsRanked tells that they do
  // not count.
  if (!historyPath) return;
  rankedOn = DayNumber(CurrentClock().Date());
  for (RankTables& tables : periodRankings) {
    InitRankTables(tables, RankFamilyOf(userBase.Kind));
    MarkListsKept(kept, tables);
  }
  following_ = history_.Begin(*historyPath, userBase.Kind, rankedOn, WholePathOf(userBase.Path));
  if (!following_) Stop();
}

void PeriodPass::Follow(const UserEntry& user) {
  if (!history_.Follow(user, increases_)) {
    Stop();
    return;
  }
  for (const Period period : AllPeriods) {
    const Counters& increase = increases_[IndexOf(period)];
    // Only a user with something counted in the period takes a place in its lists.
    if (increase != Counters{}) {
      OfferIncrease(user.Record, increase, PeriodRankings(period), {user.UserNumber, user.Since});
    }
  }
}

void PeriodPass::Finish() {
  if (!following_) return;
  // Cleared first, so that a second Finish does nothing and Offer gives no more increases.
  following_ = false;
  if (!history_.Finish()) {
    Stop();
    return;
  }
  periodsRanked = true;
}

void PeriodPass::Stop() {
  // A stop signal that cut the history's lock wait short ends the run, not the history.
  ActOnStopSignal();
  following_ = false;
  // Copied out of history_, which goes with the pass, while HistoryProblem may be asked later.
  problem = history_.Problem();
  damaged = history_.Damaged();
}
