#include "ranking/ranking_pass.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>

#include "door/termination.h"
#include "history/exclusion_list.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/runtime.h"
#include "ranking/period_lists.h"
#include "ranking/rank_tables.h"
#include "ranking/stats_config.h"
#include "ranking/user_base_end.h"
#include "ranking/user_offers.h"
#include "session/session.h"
#include "session/text_ops.h"
#include "terminal/fossil_port.h"
#include "terminal/output.h"
#include "userbase/user_bases.h"

namespace {

// Rewritten in place; past three digits it runs over the closing bracket.
void ShowUserNumber(std::int32_t userNumber) {
  GotoRowCol(Row{10}, Column{19});
  if (userNumber < 100) SendText(OnBlack, LightCyan, Steady, "0");
  SendText(OnBlack, LightCyan, Steady, LongToText(userNumber));
}

long HundredthsOfDay(const TimeOfDay& time) {
  return ((time.Hour * 60L + time.Minute) * 60 + time.Second) * 100 + time.Hundredths;
}

// The counter goes to the caller only as fast as the line carries it. The
// first number comes at once and puts the counter's colour on; a later one
// only once everything sent before it has gone out, a few a second at most;
// the last number always, so that the screen after the pass is the one every
// number would have left. The local screen shows the same numbers.
class UserCounter {
 public:
  // Before the user `number` is read; `last` when no other can follow it.
  void Offer(std::int32_t number, bool last) {
    if (number == 1 || last || ((number & (UsersPerLook - 1)) == 1 && Due())) Show(number);
  }
  // After the pass: the number of the last user read.
  void Finish(std::int32_t number) {
    if (number != shown_) Show(number);
  }

 private:
  static constexpr std::int32_t UsersPerLook = 64;  // the clock is read once for so many users
  static constexpr long HundredthsBetweenNumbers = 25;

  bool Due() {
    const long now = HundredthsOfDay(CurrentClock().Time());
    // The line is asked once in each hundredth at most; a clock set back counts as time gone.
    if (now == lookedAt_) return false;
    lookedAt_ = now;
    const long since = now - shownAt_;
    return (since >= HundredthsBetweenNumbers || since < 0) && TransmitterEmpty();
  }

  void Show(std::int32_t number) {
    ShowUserNumber(number);
    // Out to the line at once, so that its emptying tells when the number has reached the caller.
    FlushFossilOutput();
    shown_ = number;
    shownAt_ = HundredthsOfDay(CurrentClock().Time());
  }

  std::int32_t shown_ = 0;
  long shownAt_ = 0;
  long lookedAt_ = -1;
};

// The next user to the eighteen lists and those of the periods, unless the
// BBS counts them as gone or the exclusion list names them. A stop signal
// ends the walk at once, however long the user base.
void RankNextUser(UserSource& users, PeriodPass& periods, StandingPass* standing) {
  ActOnStopSignal();
  const UserEntry& user = users.Next();
  const bool offered = user.Ranked && !IsExcluded(user.Record);
  const PeriodCounters* increases = nullptr;
  if (offered) {
    OfferUser(user.Record, Rankings, {user.UserNumber, user.Since});
    increases = periods.Offer(user);
  }
  if (standing) standing->See(user, offered, increases);
}

// The call goes on with empty lists, as it always has; the sysop's own
// notice is soon painted over, so the console and the log tell it too.
void TellUserBaseNotOpened(const UserBaseChoice& choice, int error) {
  const std::string reason = choice.Path.empty() ? std::string(NoUserFilePath) : std::strerror(error);
  LocalLine(OnBlack, LightRed, Steady, "USER.LST not For, please check your Configuration file");
  ConsoleLineOffScreen("valdrek: " + (choice.Path.empty()
                                          ? reason
                                          : UserBaseCalled(choice.Kind, choice.Path) + " cannot be opened: " + reason));
  LogNotice("User Base Not Read",
            {"Kind : " + std::string(SettingNameOf(choice.Kind)), "Path : " + choice.Path, reason});
}

// The caller's entry read ahead of the walk, where the source can, so that
// the walk keeps none of the users before them.
void StartStanding(StandingPass* standing, UserSource& users, PeriodPass& periods, const UserBaseChoice& choice) {
  if (!standing) return;
  standing->Start(MeasuresKeptBy(choice.Kind), RankFamilyOf(choice.Kind));
  const std::optional<std::int32_t> number = standing->NumberSought();
  if (!number) return;
  const UserLookUp found = users.UserNumbered(*number);
  if (!found.Supported) return;
  const bool offered = found.User && found.User->Ranked && !IsExcluded(found.User->Record);
  const std::optional<PeriodCounters> increases = offered ? periods.IncreasesAhead(*found.User) : std::nullopt;
  standing->Expect(found.User, offered, increases ? &*increases : nullptr);
}

// The sources hand out the sysop's account only where the sysop is ranked.
std::unique_ptr<UserSource> OpenOfferingSysop(UserBaseChoice choice, const HistorySettings& history) {
  choice.OfferSysop = history.RankSysop;
  return OpenUserBase(choice);
}

// None, with errno, for a base that is not there to read; any other
// problem of the open ends the run.
std::unique_ptr<UserSource> OpenRankedUserBase(const UserBaseChoice& choice, const HistorySettings& history) {
  std::unique_ptr<UserSource> users = OpenOfferingSysop(choice, history);
  if (users->Problem() && users->Problem()->End == UserBaseEnd::NotOpened) {
    errno = users->Problem()->Error;
    return nullptr;
  }
  EndIfUserBaseFailed(*users);
  return users;
}

// A source that begins again makes the lists, and the periods' pass with its
// snapshot, begin again with it.
bool BeganAgain(UserSource& users, std::optional<PeriodPass>& periods, const UserBaseChoice& choice,
                const HistorySettings& history, StandingPass* standing) {
  if (!users.BeganAgain()) return false;
  InitRankTables(Rankings, RankFamilyOf(choice.Kind));
  MarkListsKept(MeasuresKeptBy(choice.Kind));
  periods.reset();
  periods.emplace(choice, MeasuresKeptBy(choice.Kind), history.History);
  StartStanding(standing, users, *periods, choice);
  return true;
}

}  // namespace

void RunRankingPass(const RunSettings& settings, StandingPass* standing) {
  const HistorySettings& history = settings.History;
  const bool ansi = Session.GraphicsMode == 1;
  NewLine();
  SendLine(OnBlack, LightBlue, Steady, "     Ordering Statistics ");
  if (ansi) {
    SendLine(OnBlack, LightBlue, Steady, "     User Number [   ]");
    FlushFossilOutput();
  }

  const UserBaseChoice choice = ChosenUserBase(settings.UserBase, Config.UserFilePath);
  InitRankTables(Rankings, RankFamilyOf(choice.Kind));
  const std::unique_ptr<UserSource> users = OpenRankedUserBase(choice, history);
  if (!users) {
    TellUserBaseNotOpened(choice, errno);
    return;
  }
  MarkListsKept(MeasuresKeptBy(choice.Kind));
  std::optional<PeriodPass> periods(std::in_place, choice, MeasuresKeptBy(choice.Kind), history.History);
  StartStanding(standing, *users, *periods, choice);
  UserCounter counter;
  do {
    while (!users->AtEnd()) {
      // Counted in 32 bits: a board of more than 32,767 users never shows a negative number.
      // The last record is numbered before it is read, so that a cut one shows its number.
      if (ansi) counter.Offer(users->UsersRead() + 1, users->NextIsLast());
      RankNextUser(*users, *periods, standing);
    }
  } while (BeganAgain(*users, periods, choice, history, standing));
  EndIfUserBaseFailed(*users);
  if (ansi) counter.Finish(users->UsersRead());
  users->Close();
  EndIfUserBaseFailed(*users);
  periods->Finish();
}

UserBaseWalk RankUserBase(const UserBaseChoice& choice, const HistorySettings& history, StandingPass* standing) {
  InitRankTables(Rankings, RankFamilyOf(choice.Kind));
  const std::unique_ptr<UserSource> users = OpenOfferingSysop(choice, history);
  if (users->Problem()) return {std::nullopt, users->Problem()};
  MarkListsKept(MeasuresKeptBy(choice.Kind));
  std::optional<PeriodPass> periods(std::in_place, choice, MeasuresKeptBy(choice.Kind), history.History);
  StartStanding(standing, *users, *periods, choice);
  do {
    while (!users->AtEnd()) RankNextUser(*users, *periods, standing);
  } while (BeganAgain(*users, periods, choice, history, standing));
  if (users->Problem()) return {std::nullopt, users->Problem()};
  const std::int32_t walked = users->UsersRead();
  users->Close();
  if (users->Problem()) return {std::nullopt, users->Problem()};
  periods->Finish();
  return {walked, std::nullopt};
}
