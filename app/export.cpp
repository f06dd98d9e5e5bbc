#include "app/export.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "app/bulletin_capture.h"
#include "app/lists_json.h"
#include "app/ranked_lists_page.h"
#include "app/ranking_time.h"
#include "app/shown_lists.h"
#include "app/standing_rows.h"
#include "door/startup.h"
#include "door/termination.h"
#include "history/exclusion_list.h"
#include "history/history_settings.h"
#include "platform/console.h"
#include "platform/dos_errors.h"
#include "platform/file_batch.h"
#include "platform/files.h"
#include "platform/runtime.h"
#include "ranking/list_set.h"
#include "ranking/period_lists.h"
#include "ranking/rank_tables.h"
#include "ranking/ranking_pass.h"
#include "ranking/standing.h"
#include "ranking/stats_config.h"
#include "screen/video.h"
#include "session/session.h"
#include "userbase/user_base_kind.h"
#include "userbase/user_base_problem.h"

namespace {

// What the export is doing, for the report of an end through the exit path:
// the engine ends on a fault (a cut user file, a bad number), a signal ends
// anywhere.
enum class Stage { Starting, ReadingConfig, RankingUsers, Writing };

Stage stage = Stage::Starting;
std::string_view run = "export";  // or "snapshot", for the lines that tell an end
UserBaseChoice userBase;
FileBatch* batch = nullptr;

int Fail(int code, const std::string& line) {
  ConsoleLineUnchecked("valdrek: " + line);
  return code;
}

std::string Reason(int error) { return std::strerror(error); }

// The run-time's text of a fault, without the padding of its category.
std::string FaultText(std::int16_t code) {
  std::string text = RunErrorText(code).Str();
  const std::size_t colon = text.find(':');
  const std::size_t padding = text.find_last_not_of(' ', colon - 1) + 1;
  if (colon != std::string::npos && padding < colon) text.replace(padding, colon - padding + 1, ": ");
  return "fault " + std::to_string(code) + ", " + text;
}

// A fault while the users were ranked: a read error.
int UserFileFault(std::int16_t code) {
  return Fail(ExportExit::BadUserFile,
              UserBaseCalled(userBase.Kind, userBase.Path) + " could not be read: " + FaultText(code));
}

// Faults and signals: one line for each, and the export's code.
int StoppedCode(std::int16_t code, bool fault) {
  if (!fault || code == DosError::Break) {
    return Fail(ExportExit::Stopped, "the " + std::string(run) + " was stopped by a signal");
  }
  switch (stage) {
    case Stage::ReadingConfig:
      if (code == DosError::BadNumber) return Fail(ExportExit::BadConfig, "Valdrek.cfg: line 3 is not a whole number");
      return Fail(ExportExit::BadConfig, "Valdrek.cfg could not be read: " + FaultText(code));
    case Stage::RankingUsers: return UserFileFault(code);
    default: return Fail(ExportExit::Stopped, "the " + std::string(run) + " failed: " + FaultText(code));
  }
}

// The user base's own words when it told what was wrong (cut short, not of
// its kind, locked), else its fault, as the run's end would give it.
int UserBaseProblemCode(const UserBaseProblem& problem) {
  // A stop signal breaks off an open that waits (a FIFO, a slow mount): it is told as such.
  ActOnStopSignal();
  switch (problem.End) {
    case UserBaseEnd::NotOpened:
      return Fail(ExportExit::BadUserFile,
                  UserBaseCalled(userBase.Kind, userBase.Path) + " cannot be opened: " + Reason(problem.Error));
    case UserBaseEnd::Refused: return Fail(ExportExit::BadUserFile, problem.What);
    case UserBaseEnd::Failed: return UserFileFault(problem.Fault);
    case UserBaseEnd::Stopped: break;
  }
  return StoppedCode(DosError::Break, true);
}

// The session's exit hook while the export runs: no PROG_ERR.LOG entry
// (there is no call), no temporary file left, one line and the export's code.
void ReportStoppedExport() {
  if (batch != nullptr) batch->Discard();
  const int code = StoppedCode(RunTime.ExitCode, RunTime.ErrorAddress.has_value());
  RunTime.ErrorAddress.reset();
  RunTime.ExitCode = static_cast<std::int16_t>(code);
}

void StartWithoutCaller() {
  InstallRunTimeSignals();
  StopOnHangup();
  OpenStandardDescriptors();
  // Standard output stays clean for cron; warnings go with the errors.
  MoveConsoleToStandardError();
  DetectVideo();
  SetToolkitDefaults();
  Session.UserExitHook = ReportStoppedExport;
}

int CheckExportDirectory(const std::string& directory) {
  struct stat status {};
  if (stat(directory.c_str(), &status) != 0) {
    if (errno == ENOENT) return Fail(ExportExit::BadDirectory, "the export directory " + directory + " does not exist");
    return Fail(ExportExit::BadDirectory, "the export directory " + directory + ": " + Reason(errno));
  }
  if (!S_ISDIR(status.st_mode)) {
    return Fail(ExportExit::BadDirectory, "the export directory " + directory + " is not a directory");
  }
  if (access(directory.c_str(), W_OK | X_OK) != 0) {
    return Fail(ExportExit::BadDirectory, "cannot write into the export directory " + directory + ": " + Reason(errno));
  }
  return ExportExit::Done;
}

int RankUsers(const RunSettings& settings, StandingPass* standing = nullptr) {
  stage = Stage::ReadingConfig;
  if (!LoadStatsConfig(settings)) return Fail(ExportExit::BadConfig, "Valdrek.cfg cannot be opened: " + Reason(errno));
  userBase = ChosenUserBase(settings.UserBase, Config.UserFilePath);
  if (userBase.Path.empty()) return Fail(ExportExit::BadConfig, std::string(NoUserFilePath));
  // Lists for all to see must not show a name the sysop left out.
  if (std::string problem; !LoadExclusionList(settings.History.Exclude, problem)) {
    return Fail(ExportExit::BadConfig, "the exclusion list " + problem);
  }
  stage = Stage::RankingUsers;
  const UserBaseWalk walk = RankUserBase(userBase, settings.History, standing);
  return walk.Problem ? UserBaseProblemCode(*walk.Problem) : ExportExit::Done;
}

// rank01 ... rank18: a list's files; rank01-month ... for a period's.
std::string ListFileName(int listNumber, std::string_view period, const char* extension) {
  char name[32];
  std::snprintf(name, sizeof name, "rank%02d%s%.*s%s", listNumber, period.empty() ? "" : "-",
                static_cast<int>(period.size()), period.data(), extension);
  return name;
}

// A stop signal ends the export at once up to the last file on the disk;
// once the files are being renamed into place, they all go in.
bool Add(FileBatch& files, const std::string& name, std::string_view bytes) {
  ActOnStopSignal();
  return files.Add(name, bytes);
}

// What a set's files follow besides its lists: the kind whose menu the
// bulletins come after, and the history of the page's daily lines.
struct ListFilesFrom {
  UserBaseKind Ranked = UserBaseKind::Telegard;
  std::optional<std::string> History;
};

// The bulletins of one scope of a set, as a caller of this user base
// receives them after the menu.
bool AddScopeBulletins(FileBatch& files, const ListSet& set, const ListScope& scope, UserBaseKind ranked) {
  const std::string_view key = scope.Of ? PeriodKey(*scope.Of) : std::string_view{};
  const ShownLists shown{&set, scope.Of};
  for (int number = 1; number <= RankListCount; ++number) {
    for (const bool ansi : {true, false}) {
      const std::string name = ListFileName(number, key, ansi ? ".ans" : ".asc");
      if (!Add(files, name, CallerBytesOfBulletin(number, ansi, ranked, shown))) return false;
    }
  }
  return true;
}

bool AddFiles(FileBatch& files, const ListSet& set, const ExtraFiles& extra, const ListFilesFrom& from) {
  const RankingTime ranked = RankingTimeOf(std::time(nullptr));
  std::string problem;
  const std::string page = RankedListsHtml(set, ranked, from.History, problem);
  // Without the history's daily counts the page has no lines; every file is written all the same.
  if (!problem.empty()) ConsoleLineUnchecked("valdrek: the page has no daily counts: " + problem);
  for (const ListScope& scope : set.Scopes) {
    if (!AddScopeBulletins(files, set, scope, from.Ranked)) return false;
  }
  if (!Add(files, "index.html", page) || !Add(files, "lists.json", ListsJson(set, ranked))) return false;
  for (const auto& [name, bytes] : extra) {
    if (!Add(files, name, bytes)) return false;
  }
  return true;
}

bool SyncFiles(FileBatch& files) {
  const bool synced = files.Sync();
  ActOnStopSignal();
  return synced;
}

int WriteFiles(const std::string& directory, const ListSet& set, const ExtraFiles& extra, const ListFilesFrom& from) {
  stage = Stage::Writing;
  FileBatch files(directory);
  batch = &files;
  const bool done = AddFiles(files, set, extra, from) && SyncFiles(files) && files.Commit();
  batch = nullptr;
  if (done) return ExportExit::Done;
  const FileBatchError& error = files.Error();
  const std::string reason = Reason(error.Errno);
  if (error.Replaced) return Fail(ExportExit::WriteFailed, error.Path + " could not be put in place: " + reason);
  const bool full = error.Errno == ENOSPC || error.Errno == EDQUOT;
  if (error.Path == directory && !full) {
    return Fail(ExportExit::BadDirectory, "cannot write into the export directory " + directory + ": " + reason +
                                              "; the files from before are kept");
  }
  return Fail(ExportExit::WriteFailed,
              error.Path + " could not be written: " + reason + "; the files from before are kept");
}

// A history that cannot be kept leaves out the periods' files, and says so;
// the all-time files are written all the same.
void TellHistoryProblem() {
  if (!HistoryProblem().empty()) ConsoleLineUnchecked("valdrek: the history is not kept: " + HistoryProblem());
}

}  // namespace

int RunExport(const std::string& directory, const RunSettings& settings, const ListsStep& then) {
  StartWithoutCaller();
  if (const int code = CheckExportDirectory(directory)) return code;
  if (const int code = RankUsers(settings)) return code;
  TellHistoryProblem();
  const ListSet own = OwnListSet();
  if (const int code = WriteFiles(directory, own, {}, {settings.UserBase.Kind, settings.History.History})) return code;
  return then ? then(own) : ExportExit::Done;
}

int RunRanked(const RunSettings& settings, const ListsStep& step) {
  run = "league packet";
  StartWithoutCaller();
  if (const int code = RankUsers(settings)) return code;
  TellHistoryProblem();
  return step(OwnListSet());
}

void StartListsRun() {
  run = "league merge";
  StartWithoutCaller();
}

int WriteListFiles(const std::string& directory, const ListSet& set, const ExtraFiles& extra) {
  if (const int code = CheckExportDirectory(directory)) return code;
  // A hub ranks no users and keeps no history of its own.
  return WriteFiles(directory, set, extra, {});
}

int RunSnapshot(const RunSettings& settings) {
  run = "snapshot";
  StartWithoutCaller();
  if (const int code = RankUsers(settings)) return code;
  if (HistoryProblem().empty()) return SnapshotExit::Done;
  return Fail(HistoryDamaged() ? SnapshotExit::HistoryDamaged : SnapshotExit::HistoryNotWritten,
              "the history is not kept: " + HistoryProblem());
}

int RunStanding(const CallerIdentity& user, const RunSettings& settings) {
  run = "standing";
  StartWithoutCaller();
  StandingPass pass(user, settings.History.RankSysop);
  if (const int code = RankUsers(settings, &pass)) return code;
  TellHistoryProblem();
  const Standing standing = pass.Finish(PeriodListsRanked());
  if (standing.Reason) return Fail(StandingExit::Unranked, std::string(UnrankedText(*standing.Reason)));
  const std::string report = StandingReport(standing);
  if (std::fputs(report.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
    return Fail(StandingExit::Stopped, std::string("standard output could not be written: ") + Reason(errno));
  }
  return StandingExit::Done;
}
