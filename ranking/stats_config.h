#pragma once

// The door's own configuration, "Valdrek.cfg" in the current directory:
// line 1 the BBS name, line 2 unused, line 3 a whole number (unused), line 4
// the path of the user file.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/pstring.h"
#include "ranking/run_settings.h"

struct StatsConfig {
  PString<255> BbsName;
  std::string UserFilePath;  // whole: a Linux path cut at DOS's 50 names no file
};

extern StatsConfig Config;

// The words for a line 4 that is empty or missing.
constexpr std::string_view NoUserFilePath = "Valdrek.cfg names no user file in line 4";

// Fills Config; valdrek.ini's bbs-name comes before line 1. A missing file
// ends the program with its reason (exit code 0), unless valdrek.ini gives
// the board's name and the user base's path (or the command line the path),
// which is all the door reads it for; a third line that is no 16-bit whole
// number is fault 106.
void ReadStatsConfig(const RunSettings& settings = {});

// The same reading for runs with no caller: false, with errno, when the file
// cannot be opened, and nothing ends; the bad third line is fault 106 as above.
bool LoadStatsConfig(const RunSettings& settings = {});

// A signed 16-bit whole number: an optional sign, then decimal digits only.
std::optional<std::int16_t> ParseWholeNumber(std::string_view token);
