#include "app/program_driver.h"

#include <string>

#include "app/bulletin_menu.h"
#include "app/bulletins.h"
#include "app/league_runs.h"
#include "app/standing_screen.h"
#include "app/status_templates.h"
#include "door/dropfile.h"
#include "door/startup.h"
#include "door/termination.h"
#include "history/exclusion_list.h"
#include "history/history_settings.h"
#include "league/league_body.h"
#include "line/emulated_fossil.h"
#include "platform/console.h"
#include "ranking/period_lists.h"
#include "ranking/rank_tables.h"
#include "ranking/ranking_pass.h"
#include "ranking/stats_config.h"
#include "session/end_program.h"
#include "session/session.h"
#include "terminal/fossil_port.h"

namespace {

// A notice's words are cut to a line of this many characters.
constexpr std::size_t NoticeBytes = 255;

}  // namespace

void RunDoor(const RunSettings& settings, const DropFileOfCall& dropFile, const std::optional<std::string>& line) {
  // The toolkit binds the console: standard output, or standard error once
  // the caller's line turns out to be standard output.
  StartToolkit(dropFile, line);
  HandOverDropFileLine(GetDorinfo(dropFile));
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
  ShowTitleScreen(settings.UserBase.Kind);
  ReadStatsConfig(settings);
  // Neither a list of names that cannot be read nor a history that cannot
  // be kept stops the call: it goes on with the all-time lists.
  if (std::string problem; !LoadExclusionList(settings.History.Exclude, problem)) {
    LogNotice("Exclusion List Not Read", {problem});
  }
  // The drop file tells who calls before the pass, which counts their places as it goes.
  StandingPass standing(CallerOfSession(), settings.History.RankSysop);
  RunRankingPass(settings, &standing);
  if (!HistoryProblem().empty()) LogNotice("History Not Kept", {HistoryProblem()});
  // A league that cannot be shown is not offered; the call goes on without it.
  std::string problem;
  const std::optional<ListSet> league = LoadLeague(settings.League, problem);
  if (!problem.empty()) {
    LogNotice("League Not Shown", {Printable(*settings.League.File + ": " + problem, NoticeBytes)});
  }
  RunBulletinMenu(settings.UserBase.Kind, standing.Finish(PeriodListsRanked()), league ? &*league : nullptr);
}
