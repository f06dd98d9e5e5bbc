#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "app/lists_html.h"
#include "app/lists_json.h"
#include "app/ranking_time.h"
#include "ranking/rank_tables.h"
#include "ranking/stats_config.h"

namespace {

class ListsPages : public ::testing::Test {
 protected:
  void SetUp() override {
    InitRankTables();
    Config.BbsName = "Pages BBS";
  }
  const RankingTime ranked_{"2026-12-24T07:40:12+01:00", "24 December 2026, 07:40 CET"};
};

TEST_F(ListsPages, ABlankBoardNameStillTitlesThePage) {
  Config.BbsName = "   ";
  const std::string html = ListsHtml(ranked_);
  EXPECT_NE(html.find("<title>Valdrek \u2013 top lists</title>"), std::string::npos);
  EXPECT_NE(html.find("<h1>Valdrek</h1>"), std::string::npos);
}

TEST_F(ListsPages, NamesAreCodedForEachPage) {
  PlaceRanked(1, "<\x81&\"", 5, NoUtf8Name);
  EXPECT_NE(ListsHtml(ranked_).find("<span class=\"name\">&lt;\u00fc&amp;&quot;</span>"), std::string::npos);
  EXPECT_NE(ListsJson(ranked_).find("\"name\": \"<\u00fc&\\\"\""), std::string::npos);
}

TEST_F(ListsPages, TheTimeOfTheRankingWithItsZone) {
  const char* const before = std::getenv("TZ");
  const std::string saved = before == nullptr ? "" : before;
  setenv("TZ", "CET-1", 1);
  tzset();
  const RankingTime time = RankingTimeOf(1798094412);  // 2026-12-24 06:40:12 UTC
  if (before == nullptr) {
    unsetenv("TZ");
  } else {
    setenv("TZ", saved.c_str(), 1);
  }
  tzset();
  EXPECT_EQ(time.Iso, "2026-12-24T07:40:12+01:00");
  EXPECT_EQ(time.Shown, "24 December 2026, 07:40 CET");
}

}  // namespace
