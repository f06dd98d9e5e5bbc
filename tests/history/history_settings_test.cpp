/*
 * Checks how the history path, the exclusion file and the sysop's ranking are chosen from three
 * sources. The command line's options come before the environment, and the environment before the
 * node's settings. Each case sets the variables, calls HistorySettingsOf and compares all three
 * results. The environment belongs to the whole process, so each test unsets what it set, and the
 * second relies on VALDREK_EXCLUDE being unset.
 */
#include "history/history_settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace {

void Set(const char* name, const char* value) {
  // Null removes the variable, while "" sets it to an empty value; the cases expect both to count
  // as no setting.
  if (value == nullptr) {
    unsetenv(name);
  } else {
    setenv(name, value, 1);
  }
}

TEST(HistorySettings, OffUnlessSetAndTheCommandLineFirst) {
  // An "on" word gives the default file name and an "off" word gives no path; other text is the
  // path itself, backslashes kept. In the case with ON and a.txt, the options OFF and b.txt win,
  // leaving no history but b.txt as the exclusion file.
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
      {"OFF", nullptr, "no", {}, std::nullopt, std::nullopt, false},
      {"yes", nullptr, "yes", {}, "Valdrek.db", std::nullopt, true},
      {"1", nullptr, "TRUE", {}, "Valdrek.db", std::nullopt, true},
      {"False", nullptr, "0", {}, std::nullopt, std::nullopt, false},
      {"No", nullptr, "maybe", {}, std::nullopt, std::nullopt, false},
      {"/bbs/data/valdrek.db", "/bbs/exclude.txt", nullptr, {}, "/bbs/data/valdrek.db", "/bbs/exclude.txt", false},
      {"ON", "a.txt", nullptr, {"OFF", "b.txt", true}, std::nullopt, "b.txt", true},
      {nullptr, nullptr, nullptr, {"node1\\VALDREK.DB", std::nullopt, false}, "node1\\VALDREK.DB", std::nullopt, false},
  };
  for (const Case& c : cases) {
    Set("VALDREK_HISTORY", c.History);
    Set("VALDREK_EXCLUDE", c.Exclude);
    Set("VALDREK_RANK_SYSOP", c.RankSysop);
    const HistorySettings settings = HistorySettingsOf(c.Options, {});
    const std::string label = std::string(c.History ? c.History : "unset");
    EXPECT_EQ(settings.History, c.Path) << label;
    EXPECT_EQ(settings.Exclude, c.ExcludePath) << label;
    EXPECT_EQ(settings.RankSysop, c.Sysop) << label;
  }
  for (const char* name : {"VALDREK_HISTORY", "VALDREK_EXCLUDE", "VALDREK_RANK_SYSOP"}) unsetenv(name);
}

TEST(HistorySettings, TheNodeSettingsAfterTheEnvironment) {
  const NodeSettings node =
      ParseNodeSettings("history = yes\nexclude = names.txt\nrank-sysop = on\n", "valdrek.ini").Settings;
  // False in the options' last member means not given rather than off: with third.db the sysop is
  // still ranked, by the node's setting. Turning it off takes the environment's "no".
  struct Case {
    const char* History;  // VALDREK_HISTORY, unset when null
    const char* RankSysop;
    HistoryOptions Options;
    std::optional<std::string> Path;
    bool Sysop;
  } cases[] = {
      {nullptr, nullptr, {}, "Valdrek.db", true},
      {"off", "no", {}, std::nullopt, false},
      {"other.db", nullptr, {}, "other.db", true},
      {nullptr, nullptr, {"third.db", std::nullopt, false}, "third.db", true},
  };
  for (const Case& c : cases) {
    Set("VALDREK_HISTORY", c.History);
    Set("VALDREK_RANK_SYSOP", c.RankSysop);
    const HistorySettings settings = HistorySettingsOf(c.Options, node);
    const std::string label = std::string(c.History ? c.History : "unset");
    EXPECT_EQ(settings.History, c.Path) << label;
    EXPECT_EQ(settings.Exclude, "names.txt") << label;
    EXPECT_EQ(settings.RankSysop, c.Sysop) << label;
  }
  for (const char* name : {"VALDREK_HISTORY", "VALDREK_RANK_SYSOP"}) unsetenv(name);
  EXPECT_EQ(NodeRankSysopError(node), "");
  EXPECT_EQ(NodeRankSysopError(ParseNodeSettings("\n rank-sysop = maybe", "valdrek.ini").Settings),
            "valdrek.ini line 2: rank-sysop: 'maybe' is neither on nor off (on, off, yes, no, 1, 0, true, false)");
}

}  // namespace
