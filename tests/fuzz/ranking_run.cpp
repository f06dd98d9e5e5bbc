/*
 * Runs the ranking pass and then one bulletin for a fuzz target, and reports how that ended and
 * the user number left on the local screen. RunUntilEnd takes a plain function pointer, which can
 * capture nothing, so the bulletin number goes in and the count comes out through file-level
 * variables. Each run sets these anew before it starts.
 */
#include "tests/fuzz/ranking_run.h"

#include <cstddef>

#include "app/bulletins.h"
#include "localscreen/local_console.h"
#include "localscreen/video_memory.h"
#include "localscreen/wait.h"
#include "ranking/rank_tables.h"
#include "ranking/ranking_pass.h"
#include "ranking/stats_config.h"
#include "session/session.h"

namespace {

constexpr int CounterRow = 10;
constexpr int CounterColumn = 19;

// The last user number the pass showed: the counter is rewritten in place
// and never gets shorter, so its digits are the last number's.
std::int32_t ShownUserNumber() {
  std::int32_t number = 0;
  for (int column = CounterColumn; column <= ScreenColumns; ++column) {
    const std::uint8_t character =
        ColourTextScreen[static_cast<std::size_t>((CounterRow - 1) * ScreenColumns + column - 1)].Character;
    // The first cell that is no digit ends the number: '4', '2', blank gives 42, and a blank first
    // cell gives 0.
    if (character < '0' || character > '9') break;
    number = number * 10 + (character - '0');
  }
  return number;
}

// The sysop answers the bulletin's key bar at once.
class EnterKeyWaiter final : public Waiter {
 public:
  bool KeyPressed() override { return true; }
  std::uint8_t ReadKey() override { return '\r'; }
  bool KeysEnded() override { return false; }
  void WaitForInput(const FossilWaitSet&, int) override {}
  void Pause(int) override {}
};

EnterKeyWaiter enterKey;
int bulletinShown = 1;
std::int32_t usersShown = -1;

void RankAndShow() {
  RunRankingPass({.UserBase = SettledUserBase(std::nullopt, {}), .History = {}, .Node = {}, .League = {}});
  // Read before the bulletin can draw over the counter; an end inside the pass skips this and
  // leaves -1.
  usersShown = ShownUserNumber();
  ShowBulletin(bulletinShown);
}

}  // namespace

void AnswerEveryKeyAtOnce() { UseWaiter(enterKey); }

RankingRun RankAndShowBulletin(std::string_view userBasePath, int bulletin) {
  SetToolkitDefaults();
  Session.GraphicsMode = 1;
  Config.UserFilePath = std::string(userBasePath);
  InitRankTables();
  // Digits left by an earlier run would otherwise be read as this one's count.
  ClearLocalRows(Row{1}, Row{ScreenRows});
  bulletinShown = bulletin;
  usersShown = -1;
  const int descriptors = NextFreeDescriptor();
  RankingRun run;
  run.Outcome = RunUntilEnd(RankAndShow);
  Expect(NextFreeDescriptor() == descriptors, "a descriptor left open");
  run.UsersShown = usersShown;
  return run;
}
