#include "app/program_driver.h"

#include <string>
#include <string_view>

#include "app/bulletin_menu.h"
#include "app/bulletins.h"
#include "app/league_runs.h"
#include "app/standing_screen.h"
#include "door/dropfile.h"
#include "door/startup.h"
#include "door/termination.h"
#include "history/exclusion_list.h"
#include "history/history_settings.h"
#include "league/league_body.h"
#include "platform/console.h"
#include "ranking/period_lists.h"
#include "ranking/rank_tables.h"
#include "ranking/ranking_pass.h"
#include "ranking/stats_config.h"
#include "session/end_program.h"
#include "session/format.h"
#include "session/session.h"
#include "terminal/fossil_port.h"

namespace {

// Each macro's value ends in column 78, the last the bar shows: "Time Left : ~R"
// in columns 59-72 (its 8-character value fills 71-78), "Graphics Mode : ~A" in
// columns 57-74 (its 6-character value fills 73-78). Further right, the cut at
// 78 would leave "Time Left : 327" for 32767 minutes.
constexpr std::string_view TopTitle = "Valdrek v" VALDREK_VERSION;
constexpr int TimeLeftAt = 58;
static_assert(TopTitle.size() < TimeLeftAt, "the version must leave room for the time left");
// A notice's words are cut to a line of this many characters.
constexpr std::size_t NoticeBytes = 255;
constexpr const char* BottomTemplate = "Valdrek Door Project                                    Graphics Mode : ~A";

}  // namespace

void StoreStatusTemplates() {
  const std::optional<Text255> named = ShownListsName();
  const Text255 title = named ? TopTitle + Text255(" - ") + *named : Text255(TopTitle);
  Session.StatusTop[1] = PadRight(title, TimeLeftAt) + "Time Left : ~R";
  Session.StatusBottom[1] = BottomTemplate;
}

void RunDoor(const NodeSettings& settings, const LeagueSettings& leagueSettings) {
  // The toolkit binds the console: standard output, or standard error once
  // the caller's line turns out to be standard output.
  StartToolkit();
  GetDorinfo();
  const bool fossilDetected = FossilDetect();
  // The drop file has named the port and its line is open, or there is none:
  // console text held so far goes to the sysop, or nowhere.
  SettleConsole();
  if (!fossilDetected) {
    ConsoleLine("\aWARNING!  Fossil not detected");
    EndProgram(ExitReason::Normal);
  }
  ConsoleLine("Fossil detected");
  Session.StatusLineOn = true;
  StoreStatusTemplates();
  ShowTitleScreen();
  ReadStatsConfig(settings);
  // Neither a list of names that cannot be read nor a history that cannot
  // be kept stops the call: it goes on with the all-time lists.
  if (std::string problem; !LoadExclusionList(problem)) LogNotice("Exclusion List Not Read", {problem});
  // The drop file tells who calls before the pass, which counts their places as it goes.
  StandingPass standing(CallerOfSession(), SysopRanked());
  RunRankingPass(&standing);
  if (!HistoryProblem().empty()) LogNotice("History Not Kept", {HistoryProblem()});
  // A league that cannot be shown is not offered; the call goes on without it.
  std::string problem;
  const std::optional<ListSet> league = LoadLeague(leagueSettings, problem);
  if (!problem.empty()) {
    LogNotice("League Not Shown", {Printable(*leagueSettings.File + ": " + problem, NoticeBytes)});
  }
  RunBulletinMenu(standing.Finish(PeriodListsRanked()), league ? &*league : nullptr);
}
