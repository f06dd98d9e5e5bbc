/*
 * Checks how three environment variables and the options passed to UseHistoryOptions combine into
 * the history path, the exclusion list path and the sysop setting.
 */
#include "history/history_settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace {

// Null removes the variable, while an empty string sets it to nothing; the cases expect the same
// result from both.
void Set(const char* name, const char* value) {
  if (value == nullptr) {
    unsetenv(name);
  } else {
    setenv(name, value, 1);
  }
}

TEST(HistorySettings, OffUnlessSetAndTheCommandLineFirst) {
  // In the sixth case the environment says ON and a.txt, the options OFF and b.txt: the result is
  // no history and b.txt. The fourth shows that yes does not rank the sysop.
  struct Case {
    const char* History;  // VALDREK_HISTORY, unset when null
    const char* Exclude;
    const char* RankSysop;
    HistoryOptions Options;
    std::optional<std::string> Path;
    std::optional<std::string> ExcludePath;
    bool Sysop;
  } cases[] = {
      {nullptr, nullptr, nullptr, {}, std::nullopt, std::nullopt, false},
      {"", "", "", {}, std::nullopt, std::nullopt, false},
      {"on", nullptr, "On", {}, "Valdrek.db", std::nullopt, true},
      {"OFF", nullptr, "yes", {}, std::nullopt, std::nullopt, false},
      {"/bbs/data/valdrek.db", "/bbs/exclude.txt", nullptr, {}, "/bbs/data/valdrek.db", "/bbs/exclude.txt", false},
      {"ON", "a.txt", nullptr, {"OFF", "b.txt", true}, std::nullopt, "b.txt", true},
      {nullptr, nullptr, nullptr, {"node1\\VALDREK.DB", std::nullopt, false}, "node1\\VALDREK.DB", std::nullopt, false},
  };
  for (const Case& c : cases) {
    Set("VALDREK_HISTORY", c.History);
    Set("VALDREK_EXCLUDE", c.Exclude);
    Set("VALDREK_RANK_SYSOP", c.RankSysop);
    UseHistoryOptions(c.Options);
    const std::string label = std::string(c.History ? c.History : "unset");
    EXPECT_EQ(HistoryPath(), c.Path) << label;
    EXPECT_EQ(ExclusionListPath(), c.ExcludePath) << label;
    EXPECT_EQ(SysopRanked(), c.Sysop) << label;
  }
  // Options and environment belong to the process, so both are cleared for later tests.
  UseHistoryOptions({});
  for (const char* name : {"VALDREK_HISTORY", "VALDREK_EXCLUDE", "VALDREK_RANK_SYSOP"}) unsetenv(name);
}

}  // namespace
