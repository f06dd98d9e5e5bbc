#include "app/bulletin_menu.h"

#include <gtest/gtest.h>

#include <string>

#include "app/bulletins.h"
#include "ranking/list_set.h"
#include "ranking/period_lists.h"
#include "tests/support/caller_screen.h"
#include "tests/support/ranked_periods.h"

namespace {

using BulletinMenu = CallerScreen;

const char* const Titles[] = {
    " Top Message Posters",
    " Lowest Message Posters",
    " Top Post/Call Ratios",
    " Lowest Post/Call Ratios",
    " Top Callers",
    " Lowest Callers",
    " Top Time Users",
    " Lowest time Users",
    " Top Uploaders",
    " Lowest Uploaders",
    " Top Downloaders",
    " Lowest Downloaders",
    " Top Private Mail Posters",
    " Lowest Private Mail Posters",
    " Top Uploaders in K",
    " Lowest Uploaders in K",
    " Top Downloaders in K",
    " Lowest Downloaders in K",
};

std::string Entry(char letter, int list) { return "     (" + std::string(1, letter) + ") -" + Titles[list - 1]; }

const std::string StandingEntry = "     (Y) - Your Standing";

// Row 18: T's entry, when there is one, then Y's in the next 38 columns.
std::string KeysRow(const std::string& periodEntry) {
  if (periodEntry.empty()) return StandingEntry;
  return periodEntry + std::string(38 - periodEntry.size(), ' ') + StandingEntry;
}

TEST_F(BulletinMenu, TwoTitlesARowUnderTheirLetters) {
  ShowBulletinMenu(UserBaseKind::Telegard);
  EXPECT_EQ(TrimmedScreenRow(8), "");
  const char* const letters = "ABCDEFGHIJKLMNOPRS";
  for (int row = 9; row <= 17; ++row) {
    const int left = (row - 9) * 2 + 1;
    const std::string leftEntry = Entry(letters[left - 1], left);
    EXPECT_EQ(TrimmedScreenRow(row),
              leftEntry + std::string(38 - leftEntry.size(), ' ') + Entry(letters[left], left + 1))
        << row;
    EXPECT_EQ(Colours(row, 1, 12), ".....3B3.9.B") << row;
    EXPECT_EQ(Colours(row, 39, 50), ".....3B3.9.B") << row;
  }
  EXPECT_EQ(TrimmedScreenRow(18), StandingEntry);
  EXPECT_EQ(Colours(18, 1, 12), ".....3B3.9.B");
  EXPECT_EQ(TrimmedScreenRow(19), "             Enter bulletin letter or Q to Quit back to the BBS");
  EXPECT_EQ(Colours(19, 14, 63), "99999.99999999.999999.99.B.99.BBBB.9999.99.999.999");
  EXPECT_EQ(ScreenRow(20, 35, 43), "---> <---");
  EXPECT_EQ(Colours(20, 35, 43), "193B.B391");
  EXPECT_EQ(LocalCursor().Row, 20);
  EXPECT_EQ(LocalCursor().Column, 39);
  const std::string sent = TakeSent();
  EXPECT_EQ(sent.substr(sent.size() - 8), "\x1b[20;39H");
}

// The letter still opens the list, which says why it is empty; the menu
// marks it in words (for plain-text callers too) and in dark grey.
TEST_F(BulletinMenu, AListOfAMeasureNotKeptIsMarked) {
  InitRankTables();
  MarkListsKept(MeasuresKept::All().Without(Measure::MinutesOnline));
  ShowBulletinMenu(UserBaseKind::Telegard);
  const std::string left = "     (G) - Top Time Users (n/a)";
  EXPECT_EQ(TrimmedScreenRow(12), left + std::string(38 - left.size(), ' ') + "     (H) - Lowest time Users (n/a)");
  EXPECT_EQ(Colours(12, 1, 31), ".....3B3.9.888.8888.88888.88888");
  EXPECT_EQ(TrimmedScreenRow(11).substr(0, 25), "     (E) - Top Callers   ") << "the other lists as ever";
  // A title too long for the mark is cut to leave room for it.
  MarkListsKept(MeasuresKept::All().Without(Measure::PrivateMailPosted));
  ShowBulletinMenu(UserBaseKind::Telegard);
  EXPECT_EQ(ScreenRow(15, 1, 38), "     (M) - Top Private Mail Post (n/a)");
  EXPECT_EQ(ScreenRow(15, 39, 76), "     (N) - Lowest Private Mail P (n/a)");
}

TEST_F(BulletinMenu, APlainTextMenuHasOneArrowAndWaitsBehindIt) {
  Plain();
  ShowBulletinMenu(UserBaseKind::Telegard);
  const std::string sent = TakeSent();
  EXPECT_EQ(sent.find('\x1b'), std::string::npos);
  const std::string tail =
      "             Enter bulletin letter or Q to Quit back to the BBS \r\n" + std::string(34, ' ') + "---> ";
  ASSERT_GE(sent.size(), tail.size());
  EXPECT_EQ(sent.substr(sent.size() - tail.size()), tail);
  EXPECT_EQ(TrimmedScreenRow(20), std::string(34, ' ') + "--->");
  EXPECT_EQ(LocalCursor().Column, 40);
}

TEST_F(BulletinMenu, KeysThatNameNoBulletinOnlyMoveTheCursor) {
  struct Case {
    const char* Keys;
    std::uint8_t Letter;
  } cases[] = {
      {"a", 'A'},
      {"A", 'A'},
      {"s", 'S'},
      {"S", 'S'},
      {"q", 'Q'},
      {"Q", 'Q'},
      {"y", 'Y'},
      {"zY", 'Y'},
      {"TZ\x7f"
       "e",
       'E'},
      {"tz5!\r\x1b e", 'E'},  // every rejected key its own cursor move
  };
  for (const Case& c : cases) {
    const std::string keys = c.Keys;
    PressKeys(keys);
    EXPECT_EQ(ReadBulletinLetter(), c.Letter) << c.Keys;
    EXPECT_EQ(TakeSent(), Repeat("\x1b[19;39H", static_cast<int>(keys.size()) - 1)) << c.Keys;
    EXPECT_TRUE(waiter_.Keys.empty()) << c.Keys;
  }
  Plain();
  PressKeys("tz5!e");
  EXPECT_EQ(ReadBulletinLetter(), 'E');
  EXPECT_EQ(TakeSent(), "");
}

TEST_F(BulletinMenu, LettersNameTheirLists) {
  const std::pair<char, int> cases[] = {{'A', 1}, {'E', 5}, {'N', 14}, {'O', 15}, {'P', 16}, {'R', 17}, {'S', 18}};
  for (const auto& [letter, list] : cases) EXPECT_EQ(ListOfLetter(letter), list) << letter;
}

TEST_F(BulletinMenu, WithoutAHistoryTheMenuIsAsItAlwaysWas) {
  ShowBulletinMenu(UserBaseKind::Telegard);
  const std::string sent = TakeSent();
  { RankedPeriods periods(clock_); }
  ShowBulletinMenu(UserBaseKind::Telegard);
  EXPECT_EQ(TakeSent(), sent);
  EXPECT_EQ(TrimmedScreenRow(18), StandingEntry);
}

TEST_F(BulletinMenu, TTurnsTheListsToThisMonthsThisWeeksAndBack) {
  RankedPeriods periods(clock_);
  struct Case {
    std::optional<Period> Shown;
    const char* TitleRow;  // columns 2-77 of row 2, the lines around it left out
    const char* Entry;     // row 18
    const char* StatusBar;
  } cases[] = {
      {std::nullopt, " Valdrek ", "     (T) - This Month's Lists", "Valdrek v3.7"},
      {Period::Month, " Valdrek: This Month ", "     (T) - This Week's Lists", "Valdrek v3.7 - This Month"},
      {Period::Week, " Valdrek: This Week ", "     (T) - All-Time Lists", "Valdrek v3.7 - This Week"},
      {std::nullopt, " Valdrek ", "     (T) - This Month's Lists", "Valdrek v3.7"},
  };
  bool first = true;
  ShownLists shown;
  for (const Case& c : cases) {
    if (!first) {
      PressKeys("t");
      EXPECT_EQ(ReadBulletinLetter(), 'T');
      shown = TurnToNextPeriod(shown);
    }
    first = false;
    EXPECT_EQ(shown.Of, c.Shown) << c.TitleRow;
    ShowBulletinMenu(UserBaseKind::Telegard, shown);
    std::string title = ScreenRow(2, 2, 77);
    title = title.substr(title.find(' '), title.rfind(' ') - title.find(' ') + 1);
    EXPECT_EQ(title, c.TitleRow);
    EXPECT_EQ(TrimmedScreenRow(18), KeysRow(c.Entry));
    EXPECT_EQ(Colours(18, 1, 12), ".....3B3.9.B") << c.Entry;
    EXPECT_EQ(Colours(18, 39, 50), ".....3B3.9.B") << c.Entry;
    EXPECT_EQ(ScreenRow(24, 2, 59), std::string(c.StatusBar) + std::string(58 - std::string(c.StatusBar).size(), ' '));
    EXPECT_EQ(ScreenRow(24, 60, 71), "Time Left : ");
    // The rest of the menu stands as it always has.
    EXPECT_EQ(TrimmedScreenRow(9), Entry('A', 1) + std::string(38 - Entry('A', 1).size(), ' ') + Entry('B', 2));
    EXPECT_EQ(TrimmedScreenRow(19), "             Enter bulletin letter or Q to Quit back to the BBS");
    EXPECT_EQ(LocalCursor().Row, 20);
    EXPECT_EQ(LocalCursor().Column, 39);
  }
}

TEST_F(BulletinMenu, APlainTextMenuHasTheSameEntryWithoutColour) {
  RankedPeriods periods(clock_);
  Plain();
  TakeSent();
  ShowBulletinMenu(UserBaseKind::Telegard);
  const std::string sent = TakeSent();
  EXPECT_EQ(sent.find(''), std::string::npos);
  EXPECT_NE(sent.find("\r\n" + KeysRow("     (T) - This Month's Lists") + "\r\n             Enter bulletin letter"),
            std::string::npos);
}

// A league of one list: its Top Callers lead with Ann of board A.
ListSet OneLeague() {
  ListSet league;
  league.Board = "Net";
  league.League = true;
  league.Scopes.emplace_back();
  InitRankTables(league.Scopes[0].Tables);
  PlaceRanked(5, "Ann @ A", 77, NoUtf8Name, league.Scopes[0].Tables);
  return league;
}

TEST_F(BulletinMenu, WithALeagueWTurnsTheBulletinsToItsListsAndBack) {
  const ListSet league = OneLeague();
  PressKeys("we");
  EXPECT_EQ(ReadBulletinLetter(), 'E') << "W is no key without a league";
  ShownLists shown;
  ShowBulletinMenu(UserBaseKind::Telegard, shown, &league);
  EXPECT_EQ(TrimmedScreenRow(18), "     (Y) - Your Standing                   (W) - League Lists");
  EXPECT_EQ(Colours(18, 39, 50), ".....3B3.9.B");
  PressKeys("w");
  EXPECT_EQ(ReadBulletinLetter(shown, &league), 'W');
  shown = TurnLeague(league, shown);
  EXPECT_EQ(shown.Set, &league);
  ShowBulletinMenu(UserBaseKind::Telegard, shown, &league);
  std::string title = ScreenRow(2, 2, 77);
  EXPECT_NE(title.find(" Valdrek: League "), std::string::npos) << title;
  EXPECT_EQ(TrimmedScreenRow(18), "     (Y) - Your Standing                   (W) - Board's Lists");
  EXPECT_EQ(ScreenRow(24, 2, 23), "Valdrek v3.7 - League ");
  SendBulletin(5, shown);
  EXPECT_NE(TrimmedScreenRow(3).find("Net Top Callers"), std::string::npos) << TrimmedScreenRow(3);
  EXPECT_NE(TrimmedScreenRow(4).find("League"), std::string::npos);
  EXPECT_NE(TrimmedScreenRow(8).find("1. Ann @ A"), std::string::npos) << TrimmedScreenRow(8);
  shown = TurnLeague(league, shown);
  EXPECT_EQ(shown.Set, nullptr);
}

// T, Y and W fit in the row only closer together: Y's from column 39, W's from 60.
TEST_F(BulletinMenu, TheLeaguesEntryFollowsThePeriodsAndTheStandingsCloser) {
  RankedPeriods periods(clock_);
  const ListSet league = OneLeague();
  ShowBulletinMenu(UserBaseKind::Telegard, {}, &league);
  EXPECT_EQ(TrimmedScreenRow(18), "     (T) - This Month's Lists          (Y) - Your Standing  (W) - League Lists");
  EXPECT_EQ(Colours(18, 39, 46), ".3B3.9.B");
  EXPECT_EQ(Colours(18, 60, 67), ".3B3.9.B");
  // The league has no periods: a period shown there has no user in it.
  const ShownLists shown = TurnLeague(league, TurnToNextPeriod({}));
  EXPECT_EQ(shown.Of, Period::Month);
  EXPECT_EQ(RankingsShown(shown).Lists[5].Names[1], "None");
}

}  // namespace
