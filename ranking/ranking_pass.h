#pragma once

// The one pass over the BBS user file: every user offered to the eighteen
// lists, below the title box a short progress display, and in ANSI sessions
// the user number counting up in place (row 10, from column 19) as fast as
// the caller's line carries it, ending on the last user's number.

#include <cstdint>
#include <optional>
#include <string_view>

#include "ranking/run_settings.h"
#include "ranking/standing.h"
#include "userbase/user_base_kind.h"
#include "userbase/user_base_problem.h"

// Sets the lists up for the chosen kind. A user file that cannot be opened is
// told on the local screen only, and the lists keep their start contents; a
// record cut short is fault 100. Both passes leave out the users the
// exclusion list names (loaded before: LoadExclusionList), offer the sysop
// when the settings rank the sysop, and, with a history set, rank the
// periods too (ranking/period_lists.h tells whether they could). A standing
// given is shown every user, for the caller's own places.
void RunRankingPass(const RunSettings& settings = {}, StandingPass* standing = nullptr);

// The pass without a screen, for runs with no caller: the lists set up and
// every user of the user base offered. The users walked, or the user base's
// problem that ended the walk (NotOpened, with errno, for a base that is not
// there to read): the run's end is the caller's to make.
struct UserBaseWalk {
  std::optional<std::int32_t> Walked;
  std::optional<UserBaseProblem> Problem;
};
UserBaseWalk RankUserBase(const UserBaseChoice& choice, const HistorySettings& history = {},
                          StandingPass* standing = nullptr);
