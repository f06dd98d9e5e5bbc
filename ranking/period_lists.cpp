#include "ranking/period_lists.h"

#include <cstdlib>

#include "history/history_settings.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "ranking/user_offers.h"

namespace {

std::array<RankTables, PeriodCount> periodRankings;
bool periodsRanked = false;
std::int32_t rankedOn = 0;
std::string problem;
bool damaged = false;
std::optional<Period> shown;

// The same base however a setting spells its path.
std::string WholePathOf(const std::string& dosPath) {
  const std::string path = ResolveDosPath(dosPath);
  char* whole = realpath(path.c_str(), nullptr);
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

void ShowLists(std::optional<Period> period) { shown = period; }

std::optional<Period> ShownPeriod() { return shown; }

const RankTables& ShownRankings() { return shown ? PeriodRankings(*shown) : Rankings; }

PeriodPass::PeriodPass(const UserBaseChoice& userBase, const MeasuresKept& kept) {
  periodsRanked = false;
  problem.clear();
  damaged = false;
  const std::optional<std::string> path = HistoryPath();
  if (!path) return;
  rankedOn = DayNumber(CurrentClock().Date());
  for (RankTables& tables : periodRankings) {
    InitRankTables(tables, RankFamilyOf(userBase.Kind));
    MarkListsKept(kept, tables);
  }
  following_ = history_.Begin(*path, userBase.Kind, rankedOn, WholePathOf(userBase.Path));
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
  following_ = false;
  if (!history_.Finish()) {
    Stop();
    return;
  }
  periodsRanked = true;
}

void PeriodPass::Stop() {
  following_ = false;
  problem = history_.Problem();
  damaged = history_.Damaged();
}
