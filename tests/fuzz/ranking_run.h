#pragma once

// What the fuzz targets of user bases share: the ranking pass over the user
// base of the working directory in a local ANSI session with its user
// counter, then one of the bulletins, which shows the names as the base
// holds them, the sysop answering its key bar at once.

#include <cstdint>
#include <optional>
#include <string_view>

#include "tests/fuzz/harness.h"

// Once, from LLVMFuzzerInitialize: every wait for a key gets Enter at once.
void AnswerEveryKeyAtOnce();

struct RankingRun {
  std::optional<ProgramEnd> Outcome;  // none when the pass and the bulletin ended normally
  std::int32_t UsersShown = -1;       // the last user number the counter showed; -1 when the pass ended first
};

// The pass over the user base at the path, of the kind VALDREK_USERFILE
// names, and then bulletin `bulletin`; a descriptor left open is a finding.
RankingRun RankAndShowBulletin(std::string_view userBasePath, int bulletin);
