#pragma once

// The settings of the history, of the exclusion list and of the sysop's place
// in the lists. Each is off unless set, so that a door started as it always
// was keeps no history, leaves no name out and ranks no sysop:
//   VALDREK_HISTORY     ON: the history Valdrek.db in the working directory;
//                       a path: that file; unset, empty or OFF: none
//   VALDREK_EXCLUDE     the path of the exclusion list, a file of names
//   VALDREK_RANK_SYSOP  ON: the sysop (user 1) is ranked like any user
// The command line's --history, --exclude and --rank-sysop come before them.

#include <optional>
#include <string>
#include <string_view>

inline constexpr std::string_view DefaultHistoryName = "Valdrek.db";

struct HistoryOptions {
  std::optional<std::string> History;  // --history ON, OFF or a path
  std::optional<std::string> Exclude;  // --exclude FILE
  bool RankSysop = false;              // --rank-sysop
};

// The command line's choices, which come before the environment's.
void UseHistoryOptions(const HistoryOptions& options);

// The history's path, DOS-style like the user file's ("\" works as "/",
// found whatever its case); none when the history is off.
std::optional<std::string> HistoryPath();
// The same with these options of the command line.
std::optional<std::string> HistoryPathWith(const HistoryOptions& options);

// The exclusion list's path; none when no list is set.
std::optional<std::string> ExclusionListPath();

bool SysopRanked();
