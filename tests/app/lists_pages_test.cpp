#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "app/lists_html.h"
#include "app/lists_json.h"
#include "app/ranking_time.h"
#include "ranking/list_set.h"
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
  const std::string html = ListsHtml(OwnListSet(), ranked_);
  EXPECT_NE(html.find("<title>Valdrek \u2013 top lists</title>"), std::string::npos);
  EXPECT_NE(html.find("<h1>Valdrek</h1>"), std::string::npos);
}

TEST_F(ListsPages, NamesAreCodedForEachPage) {
  PlaceRanked(1, "<\x81&\"", 5, NoUtf8Name);
  EXPECT_NE(ListsHtml(OwnListSet(), ranked_).find("<span class=\"name\">&lt;\u00fc&amp;&quot;</span>"),
            std::string::npos);
  EXPECT_NE(ListsJson(OwnListSet(), ranked_).find("\"name\": \"<\u00fc&\\\"\""), std::string::npos);
}

// A name the user base keeps in UTF-8 shows as kept, not as its code page 437 stand-in.
TEST_F(ListsPages, AUtf8NameShowsAsTheUserBaseKeepsIt) {
  PlaceRanked(1, "Bj?rk ??", 5, "Bj\u00f6rk \u732b\U0001F408");
  EXPECT_NE(ListsHtml(OwnListSet(), ranked_).find("<span class=\"name\">Bj\u00f6rk \u732b\U0001F408</span>"),
            std::string::npos);
  EXPECT_NE(ListsJson(OwnListSet(), ranked_).find("\"name\": \"Bj\u00f6rk \u732b\U0001F408\""), std::string::npos);
}

// A measure the user base does not keep: no entries made up, a note instead,
// on the page and in the lists; the other lists as ever.
TEST_F(ListsPages, AListOfAMeasureNotKeptSaysSo) {
  MarkListsKept(MeasuresKept::All().Without(Measure::MinutesOnline));
  const std::string json = ListsJson(OwnListSet(), ranked_);
  const std::string note = "This BBS keeps no count of minutes online";
  for (const int number : {7, 8}) {
    const std::string list = "\"number\": " + std::to_string(number) + ",";
    const std::size_t at = json.find(list);
    ASSERT_NE(at, std::string::npos);
    const std::string section = json.substr(at, json.find("\"number\"", at + 1) - at);
    EXPECT_NE(section.find("\"kept\": false"), std::string::npos) << number;
    EXPECT_NE(section.find("\"note\": \"" + note + "\""), std::string::npos) << number;
    EXPECT_NE(section.find("\"entries\": []"), std::string::npos) << number;
  }
  const std::size_t six = json.find("\"number\": 6,");
  EXPECT_NE(json.substr(six, json.find("\"number\": 7,") - six).find("\"kept\": true"), std::string::npos);
  const std::string html = ListsHtml(OwnListSet(), ranked_);
  const std::size_t seven = html.find("<section id=\"list-7\"");
  const std::string section = html.substr(seven, html.find("</section>", seven) - seven);
  EXPECT_NE(section.find("<p class=\"not-kept\">" + note + "</p>"), std::string::npos);
  EXPECT_EQ(section.find("<li>"), std::string::npos);
}

// A league's page and lists say so, and name under each list the boards it counts.
TEST_F(ListsPages, ALeaguesListsNameTheBoardsTheyCount) {
  ListSet league = OwnListSet();
  league.Board = "Net";
  league.League = true;
  for (std::vector<std::string>& boards : league.Scopes[0].Boards) boards = {"Tavern", "Mill"};
  league.Scopes[0].Boards[6] = {"Tavern"};  // the Mill keeps no minutes
  const std::string html = ListsHtml(league, ranked_);
  EXPECT_NE(html.find("<h1>Net League</h1>"), std::string::npos);
  const std::size_t seven = html.find("<section id=\"list-7\"");
  EXPECT_NE(html.substr(seven, html.find("</section>", seven) - seven).find("Boards counted: Tavern</p>"),
            std::string::npos);
  EXPECT_NE(html.find("Boards counted: Tavern, Mill</p>"), std::string::npos);
  const std::string json = ListsJson(league, ranked_);
  EXPECT_NE(json.find("\"league\": true"), std::string::npos);
  EXPECT_NE(json.find("\"boards\": [\n        \"Tavern\"\n      ]"), std::string::npos);
  EXPECT_EQ(ListsHtml(OwnListSet(), ranked_).find("Boards counted"), std::string::npos);
  EXPECT_EQ(ListsJson(OwnListSet(), ranked_).find("\"boards\""), std::string::npos);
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
