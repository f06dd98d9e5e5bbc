#pragma once

// The settings of the history, of the exclusion list and of the sysop's place
// in the lists. Each is off unless set, so that a door started as it always
// was keeps no history, leaves no name out and ranks no sysop:
//   VALDREK_HISTORY     on: the history Valdrek.db in the working directory;
//                       a path: that file; unset, empty or off: none
//   VALDREK_EXCLUDE     the path of the exclusion list, a file of names
//   VALDREK_RANK_SYSOP  on: the sysop (user 1) is ranked like any user
// on and off in any of the spellings of SwitchSetting (yes, 1, true...).
// The command line's --history, --exclude and --rank-sysop come before them,
// and they before valdrek.ini's history, exclude and rank-sysop.

#include <optional>
#include <string>
#include <string_view>

#include "platform/node_settings.h"

inline constexpr std::string_view DefaultHistoryName = "Valdrek.db";

struct HistoryOptions {
  std::optional<std::string> History;  // --history ON, OFF or a path
  std::optional<std::string> Exclude;  // --exclude FILE
  bool RankSysop = false;              // --rank-sysop
};

// The three as a run takes them, the command line's, the environment's and
// the node's choices weighed once, at the start.
struct HistorySettings {
  // DOS-style like the user file's ("\" works as "/", found whatever its
  // case); none when the history is off.
  std::optional<std::string> History;
  std::optional<std::string> Exclude;  // none when no list is set
  bool RankSysop = false;
};
HistorySettings HistorySettingsOf(const HistoryOptions& options, const NodeSettings& settings);

// valdrek.ini's rank-sysop when it is no switch: the line and what is wrong.
std::string NodeRankSysopError(const NodeSettings& settings);
