#pragma once

// The door's command line. With no arguments the door runs as the BBS starts
// it, on DORINFO1.DEF in the working directory; the options are for the
// sysop, and each of them is told by --help.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "door/dropfile.h"
#include "history/history_settings.h"
#include "platform/node_settings.h"
#include "ranking/league_settings.h"
#include "ranking/run_settings.h"
#include "ranking/standing.h"
#include "userbase/user_base_kind.h"

struct CommandLine {
  enum class Action {
    RunDoor,
    ShowHelp,
    ShowVersion,
    UsageError,
    Export,
    Snapshot,
    LeagueKey,
    LeaguePacket,
    LeagueMerge,
    Standing
  };
  Action Chosen = Action::RunDoor;
  std::string Error;  // what was wrong, for a usage error

  // The drop file of this call by path, its kind told by its name.
  std::optional<std::string> DropFile;
  DropFileKind Kind = DropFileKind::Dorinfo;
  std::optional<std::string> Line;         // --line SETTING
  std::optional<UserBaseOption> UserBase;  // --userbase KIND[:PATH]
  HistoryOptions History;                  // --history, --exclude, --rank-sysop

  std::string ExportDirectory;  // for --export

  // The node's settings given as options (--league-file FILE is
  // "league-file"), before the environment's.
  std::vector<std::pair<std::string, std::string>> Settings;
  std::string LeagueInbox;    // for --league-merge
  std::string LeagueMembers;  // --league-members
  NodeSettings Node;          // valdrek.ini, after the command line and the environment
  CallerIdentity StandingOf;  // for --standing: a name, or #NUMBER
};

// getopt-style: short options may be grouped, options and the drop file may
// come in any order, "--" ends the options. A run (not --help or --version)
// takes the node's settings, and their error is its usage error.
CommandLine ParseCommandLine(int argc, char** argv, const NodeSettingsRead& node = {});

// The drop file of this call: the one named, else DORINFO1.DEF.
DropFileOfCall DropFileOf(const CommandLine& line);

// The settings of the run: the command line's, then the environment's, then
// the node's.
RunSettings RunSettingsOf(const CommandLine& line);

// The league's settings: the options, then the environment, then valdrek.ini.
LeagueSettings LeagueSettingsOf(const CommandLine& line);

// The texts of --help and --version, each ending in a line end.
std::string HelpText();
std::string VersionText();
