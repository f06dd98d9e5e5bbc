#pragma once

// The lists over the periods (this month, this week, the last 7 and the last
// 30 days), ranked in the same pass as the all-time lists from the history's
// increases when the history is kept.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "history/history_store.h"
#include "history/periods.h"
#include "ranking/rank_tables.h"
#include "userbase/user_base_kind.h"
#include "userbase/user_source.h"

RankTables& PeriodRankings(Period period);

// True once this run's pass has ranked the periods: the history is kept and
// could be read.
bool PeriodListsRanked();

// The day the periods were ranked on, which their start days follow from.
std::int32_t PeriodsRankedOn();

// What kept the periods from this run (the history's file and the reason),
// empty when nothing did; and whether the file is no history the door can
// use rather than one it could not open or write.
const std::string& HistoryProblem();
bool HistoryDamaged();

// The lists of a period, or the all-time ones for none.
const RankTables& RankingsOf(std::optional<Period> period);

// The history's part of one pass over the user base, when a history is set:
// each ranked user is followed, their increases offered to the periods'
// lists, and the day's snapshot taken when none was yet. A period's lists
// rank the users with something counted in it: a user who did nothing in
// the period is neither its top nor its lowest anything.
class PeriodPass {
 public:
  // The history at historyPath (none: no history) is that of the user base
  // chosen: its kind and its path.
  PeriodPass(const UserBaseChoice& userBase, const MeasuresKept& kept, const std::optional<std::string>& historyPath);
  PeriodPass(const PeriodPass&) = delete;
  PeriodPass& operator=(const PeriodPass&) = delete;

  // The user's increases over the periods, none while the history is not followed.
  const PeriodCounters* Offer(const UserEntry& user) {
    if (!following_) return nullptr;
    Follow(user);
    return following_ ? &increases_ : nullptr;
  }
  // The increases Offer will give this user, read ahead of the walk; none
  // while the history is not followed or cannot tell them here.
  std::optional<PeriodCounters> IncreasesAhead(const UserEntry& user) {
    HistoryPass::Increases increases{};
    if (!following_ || !history_.IncreasesAhead(user, increases)) return std::nullopt;
    return increases;
  }
  void Finish();

 private:
  void Follow(const UserEntry& user);
  void Stop();

  HistoryPass history_;
  bool following_ = false;
  HistoryPass::Increases increases_{};
};
