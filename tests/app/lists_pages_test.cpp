#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <ctime>
#include <string>

#include "app/lists_html.h"
#include "app/lists_json.h"
#include "app/ranked_lists_page.h"
#include "app/ranking_time.h"
#include "ranking/list_series.h"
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
  // The all-time lists alone, as an export without a history has them.
  std::string Html() const { return ListsHtml({Config.BbsName.Str(), ranked_, {AllTime(Rankings)}}); }
  static PageTab AllTime(const RankTables& tables, const TablesSeries* series = nullptr) {
    return {"all-time", "All Time", std::nullopt, &tables, series};
  }
  const RankingTime ranked_{"2026-12-24T07:40:12+01:00", "24 December 2026, 07:40 CET"};
};

TEST_F(ListsPages, ABlankBoardNameStillTitlesThePage) {
  Config.BbsName = "   ";
  const std::string html = Html();
  EXPECT_NE(html.find("<title>Valdrek \u2013 top lists</title>"), std::string::npos);
  EXPECT_NE(html.find("<h1>Valdrek</h1>"), std::string::npos);
}

TEST_F(ListsPages, NamesAreCodedForEachPage) {
  PlaceRanked(1, "<\x81&\"", 5, NoUtf8Name);
  EXPECT_NE(Html().find("<span class=\"name\">&lt;\u00fc&amp;&quot;</span>"), std::string::npos);
  EXPECT_NE(ListsJson(OwnListSet(), ranked_).find("\"name\": \"<\u00fc&\\\"\""), std::string::npos);
}

// A name the user base keeps in UTF-8 shows as kept, not as its code page 437 stand-in.
TEST_F(ListsPages, AUtf8NameShowsAsTheUserBaseKeepsIt) {
  PlaceRanked(1, "Bj?rk ??", 5, "Bj\u00f6rk \u732b\U0001F408");
  EXPECT_NE(Html().find("<span class=\"name\">Bj\u00f6rk \u732b\U0001F408</span>"), std::string::npos);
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
  const std::string html = Html();
  const std::size_t seven = html.find("id=\"list-7\"");
  const std::string section = html.substr(seven, html.find("</section>", seven) - seven);
  EXPECT_NE(section.find("<p class=\"not-kept\">" + note + "</p>"), std::string::npos);
  EXPECT_EQ(section.find("<li>"), std::string::npos);
}

// The section of list `number` in a tab's prefix: from its start to its end.
std::string SectionOf(const std::string& html, const std::string& id) {
  const std::size_t at = html.find("id=\"" + id + "\"");
  if (at == std::string::npos) return {};
  return html.substr(at, html.find("</section>", at) - at);
}

// Bars against the largest value a user holds: a place no user took shows
// its rank alone and its start value lends no bar its length.
TEST_F(ListsPages, BarsInProportionAndEmptyPlaces) {
  PlaceRanked(2, "FEW", 5, NoUtf8Name, Rankings, {2, 0});
  PlaceRanked(2, "NONE AT ALL", 0, NoUtf8Name, Rankings, {3, 0});
  PlaceRanked(2, "MORE", 20, NoUtf8Name, Rankings, {4, 0});
  PlaceRanked(4, "NEGATIVE", -3, NoUtf8Name, Rankings, {5, 0});
  const std::string html = Html();
  const std::string lowest = SectionOf(html, "list-2");
  EXPECT_NE(lowest.find("<span class=\"name\">NONE AT ALL</span><span class=\"value\">0</span>"
                        "<div class=\"bar\" style=\"width:0%\">"),
            std::string::npos);
  EXPECT_NE(lowest.find("<span class=\"name\">FEW</span><span class=\"value\">5</span>"
                        "<div class=\"bar\" style=\"width:25%\">"),
            std::string::npos);
  EXPECT_NE(lowest.find("<span class=\"name\">MORE</span><span class=\"value\">20</span>"
                        "<div class=\"bar\" style=\"width:100%\">"),
            std::string::npos);
  EXPECT_NE(lowest.find("<li class=\"empty\"><span class=\"rank\">4.</span></li>"), std::string::npos);
  EXPECT_EQ(lowest.find("None"), std::string::npos);
  EXPECT_EQ(lowest.find("1000"), std::string::npos);
  // A list of one user below zero: no bar has a length.
  EXPECT_NE(SectionOf(html, "list-4").find("<span class=\"value\">-3</span><div class=\"bar\" style=\"width:0%\">"),
            std::string::npos);
  EXPECT_NE(SectionOf(html, "list-4").find("<li class=\"empty\"><span class=\"rank\">10.</span></li>"),
            std::string::npos);
  // A list no user entered says so once.
  const std::string nobody = SectionOf(html, "list-5");
  EXPECT_NE(nobody.find("<p class=\"nobody\">No one in this list yet</p>"), std::string::npos);
  EXPECT_EQ(nobody.find("<li"), std::string::npos);
}

// The page draws the tables it is given, whichever they are (a league's
// merged lists), under their own keys, with the periods as tabs that need
// no script: one radio button each, the first picked.
TEST_F(ListsPages, TabsOfTheTablesGiven) {
  RankTables league;
  InitRankTables(league);
  PlaceRanked(5, "Ann @ Far BBS", 40, NoUtf8Name, league, {7, 0});
  ListsPage page{"League", ranked_, {AllTime(Rankings), {"week", "This Week", 20822, &league, nullptr}}};
  const std::string html = ListsHtml(page);
  EXPECT_NE(html.find("<input class=\"pick\" type=\"radio\" name=\"tab\" id=\"pick-all-time\" checked>\n"
                      "<input class=\"pick\" type=\"radio\" name=\"tab\" id=\"pick-week\">\n<header>"),
            std::string::npos);
  EXPECT_NE(html.find("<nav><label for=\"pick-all-time\">All Time</label><label for=\"pick-week\">This Week</label>"
                      "</nav>"),
            std::string::npos);
  EXPECT_NE(html.find("#pick-week:checked ~ main [id=\"week\"] { display: block; }"), std::string::npos);
  EXPECT_NE(html.find("<p class=\"from\">This Week from <time datetime=\"2027-01-04\">4 January 2027</time></p>"),
            std::string::npos);
  EXPECT_NE(SectionOf(html, "week-list-5").find("<span class=\"name\">Ann @ Far BBS</span>"), std::string::npos);
  EXPECT_EQ(SectionOf(html, "list-5").find("Ann"), std::string::npos);
  for (const std::string_view absent : {"<script", "http:", "https:", "url(", "@import", "@font-face"}) {
    EXPECT_EQ(html.find(absent), std::string::npos) << absent;
  }
  // One tab alone needs none to pick.
  EXPECT_EQ(Html().find("<input"), std::string::npos);
  EXPECT_EQ(Html().find("<nav>"), std::string::npos);
}

// Each user's line of daily values on the list's one scale, highest at the
// top; a day without a value (a ratio on a day without a call) breaks it,
// and a stretch of fewer than two days draws none.
TEST_F(ListsPages, DailyLinesOnOneScalePerList) {
  PlaceRanked(1, "BUSY", 30, NoUtf8Name, Rankings, {2, 0});
  PlaceRanked(1, "QUIET", 2, NoUtf8Name, Rankings, {3, 0});
  PlaceRanked(1, "IDLE", 1, NoUtf8Name, Rankings, {4, 0});
  PlaceRanked(3, "RATIO", 50, NoUtf8Name, Rankings, {2, 0});
  TablesSeries series;
  series.First = 20800;
  series.Days = 4;
  series.Entries[1][1] = {10, 0, 20, 5};
  series.Entries[1][2] = {0, 1, 1, 0};
  series.Entries[1][3] = {0, 0, 0, 0};
  series.Entries[3][1] = {100, std::nullopt, 50, 100};
  const std::string html = ListsHtml({"Lines", ranked_, {AllTime(Rankings, &series)}});
  const std::string posters = SectionOf(html, "list-1");
  EXPECT_NE(posters.find("<svg class=\"spark\" viewBox=\"0 -1 3 22\" preserveAspectRatio=\"none\" "
                         "aria-hidden=\"true\"><path d=\"M0,10L1,20 2,0 3,15\"/></svg>"),
            std::string::npos);
  EXPECT_NE(posters.find("<path d=\"M0,20L1,19 2,19 3,20\"/>"), std::string::npos);
  EXPECT_NE(posters.find("<path d=\"M0,20L3,20\"/>"), std::string::npos);
  EXPECT_NE(SectionOf(html, "list-3").find("<path d=\"M0,0M2,10L3,0\"/>"), std::string::npos);
  EXPECT_NE(html.find("<div class=\"lists charted\">"), std::string::npos);
  // Places no user took have no line.
  EXPECT_EQ(posters.find("<svg", posters.find("class=\"empty\"")), std::string::npos);
  series.Days = 1;
  for (auto& list : series.Entries) {
    for (DailyValues& days : list) days.resize(std::min<std::size_t>(days.size(), 1));
  }
  const std::string oneDay = ListsHtml({"Lines", ranked_, {AllTime(Rankings, &series)}});
  EXPECT_EQ(oneDay.find("<svg"), std::string::npos);
  EXPECT_EQ(oneDay.find("lists charted"), std::string::npos);
}

// The page holds lists, not users: its size is bounded by the lists, and
// even the longest of every part stays within a few hundred kilobytes. Every
// tab full, every name 36 characters that take three bytes each, every value
// of 20 characters, every line of 30 days zigzagging so that no point is
// left out.
TEST_F(ListsPages, TheLongestPageStaysWithinAFewHundredKilobytes) {
  std::array<RankTables, 5> tabs;
  TablesSeries series;
  series.First = 20800;
  series.Days = 30;
  const PString<36> name(std::string(36, '\xDB').c_str());
  for (RankTables& tables : tabs) {
    InitRankTables(tables);
    for (int number = 1; number <= RankListCount; ++number) {
      for (int entry = 1; entry <= RankedEntries; ++entry) {
        PlaceRanked(number, name, number % 2 == 1 ? INT64_MAX - 10 + entry : INT64_MIN + entry, NoUtf8Name, tables,
                    {entry, 0});
        DailyValues& days = series.Entries[number][entry];
        days.clear();
        for (int day = 0; day < series.Days; ++day) days.push_back(day % 2 == 0 ? 0 : 1'000'000 + day);
      }
    }
  }
  ListsPage page{std::string(40, '\xDB'), ranked_, {}};
  for (std::size_t tab = 0; tab < tabs.size(); ++tab) {
    page.Tabs.push_back({tab == 0 ? "all-time" : "tab" + std::to_string(tab), "The Last 30 Days",
                         std::optional<std::int32_t>(20800), &tabs[tab], &series});
  }
  const std::string html = ListsHtml(page);
  EXPECT_EQ(html.find("None"), std::string::npos);
  EXPECT_LT(html.size(), 512u * 1024) << html.size();
}

// A league's page and lists say so, and name under each list the boards it counts.
TEST_F(ListsPages, ALeaguesListsNameTheBoardsTheyCount) {
  ListSet league = OwnListSet();
  league.Board = "Net";
  league.League = true;
  for (std::vector<std::string>& boards : league.Scopes[0].Boards) boards = {"Tavern", "Mill"};
  league.Scopes[0].Boards[6] = {"Tavern"};  // the Mill keeps no minutes
  std::string problem;
  const std::string html = RankedListsHtml(league, ranked_, std::nullopt, problem);
  EXPECT_NE(html.find("<h1>Net League</h1>"), std::string::npos);
  EXPECT_NE(SectionOf(html, "list-7").find("Boards counted: Tavern</p>"), std::string::npos);
  EXPECT_NE(html.find("Boards counted: Tavern, Mill</p>"), std::string::npos);
  const std::string json = ListsJson(league, ranked_);
  EXPECT_NE(json.find("\"league\": true"), std::string::npos);
  EXPECT_NE(json.find("\"boards\": [\n        \"Tavern\"\n      ]"), std::string::npos);
  EXPECT_EQ(Html().find("Boards counted"), std::string::npos);
  EXPECT_EQ(ListsJson(OwnListSet(), ranked_).find("\"boards\""), std::string::npos);
}

TEST_F(ListsPages, TheTimeOfTheRankingWithItsZone) {
  const char* const before = std::getenv("TZ");
  // Copied, since setenv may overwrite the string getenv points to.
  const std::string saved = before == nullptr ? "" : before;
  // POSIX counts zone offsets westward, so CET-1 is one hour ahead of UTC and 06:40:12 becomes
  // 07:40:12.
  setenv("TZ", "CET-1", 1);
  tzset();
  const RankingTime time = RankingTimeOf(1798094412);  // 2026-12-24 06:40:12 UTC
  // An unset TZ means the system's own zone and an empty one UTC, so the two are put back
  // differently.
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
