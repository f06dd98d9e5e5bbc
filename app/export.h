#pragma once

// valdrek --export DIR: the lists ranked once, with no caller and no drop
// file, and written into DIR for the BBS's nightly event or cron: for every
// list rankNN.ans (the bulletin as an ANSI caller receives it, without the
// key bar) and rankNN.asc (as a plain-text caller receives it), then
// index.html and lists.json. Every file is replaced whole or not at all; a
// failed export leaves the files of the last one as they were.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ranking/list_set.h"
#include "ranking/run_settings.h"

namespace ExportExit {
constexpr int Done = 0;
constexpr int Stopped = 1;       // a signal, or a fault of the program itself
constexpr int BadConfig = 3;     // Valdrek.cfg missing, unreadable, or broken; the exclusion list unreadable
constexpr int BadUserFile = 4;   // the user file missing, unreadable, or cut short
constexpr int BadDirectory = 5;  // DIR missing, not a directory, or not writable
constexpr int WriteFailed = 6;   // a file could not be written whole: a full disk
// A usage error of --export is the command line's: EX_USAGE (64), as a call's.
}  // namespace ExportExit

// Ranks and writes; one line on standard error and the exit code when it
// fails. Reads Valdrek.cfg in the working directory, and VALDREK_USERFILE as
// a call does. With a history, the periods' files too (rank01-month.ans,
// rank01-week.ans, rank01-7days.ans, rank01-30days.ans ...), and the day's
// snapshot when none was taken; a history that cannot be kept is one line on
// standard error, and the all-time files are written as without it.
// THEN, when given, runs on the lists once the files are in (the league's
// packet of the nightly event); its code is the export's.
using ListsStep = std::function<int(const ListSet&)>;
int RunExport(const std::string& directory, const RunSettings& settings, const ListsStep& then = {});

// The export's ranking without its files, then STEP on the lists: the
// league's packet on its own. The export's codes.
int RunRanked(const RunSettings& settings, const ListsStep& step);

// Files written beside the lists in the same batch, by name: league.json.
using ExtraFiles = std::vector<std::pair<std::string, std::string>>;

// For runs that write lists they did not rank (the league's merge): the
// start of a run with no caller, then a set's files into DIR, all in one
// batch as the export writes its own, with the export's lines and codes.
void StartListsRun();
int WriteListFiles(const std::string& directory, const ListSet& set, const ExtraFiles& extra);

// valdrek --snapshot: the day's snapshot into the history, for the BBS's
// nightly event, with no caller: the user base ranked as by the export.
namespace SnapshotExit {
constexpr int Done = 0;               // taken, or one was taken already that day
constexpr int Stopped = 1;            // a signal, or a fault of the program itself
constexpr int BadConfig = 3;          // Valdrek.cfg or the exclusion list
constexpr int BadUserFile = 4;        // the user file missing, unreadable, or cut short
constexpr int HistoryNotWritten = 5;  // no history could be opened, made or written there
constexpr int HistoryDamaged = 6;     // the file is no history the door can use
}  // namespace SnapshotExit

int RunSnapshot(const RunSettings& settings);

// valdrek --standing NAME or #NUMBER: the user base ranked as by the export,
// and that user's place in every list on standard output.
namespace StandingExit {
constexpr int Done = 0;
constexpr int Stopped = 1;      // a signal, or a fault of the program itself
constexpr int BadConfig = 3;    // Valdrek.cfg or the exclusion list
constexpr int BadUserFile = 4;  // the user file missing, unreadable, or cut short
constexpr int Unranked = 7;     // no such user ranked: the reason on standard error
}  // namespace StandingExit

struct CallerIdentity;
int RunStanding(const CallerIdentity& user, const RunSettings& settings);
