/*
 * Draws the title box and the bulletins through the caller-screen fixture and checks them by row
 * and column, in text and colour, on the local screen and in the bytes sent to the caller. A test
 * fills or marks the rank tables, queues a key, then calls ShowBulletin, which returns once a key
 * has ended its wait at the key bar. The key therefore has to be queued first. Tests of periods
 * get their rankings through RankedPeriods.
 */
#include "app/bulletins.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ranking/stats_config.h"
#include "tests/support/caller_screen.h"
#include "tests/support/ranked_periods.h"
#include "userbase/user_base_kind.h"

namespace {

// CP437 codes for a horizontal rule and a small square. One byte fills one column, so Repeat(Line,
// 76) is 76 columns wide.
const std::string Line = "\xC4";
const std::string Square = "\xFE";

class Bulletins : public CallerScreen {
 protected:
  void SetUp() override {
    CallerScreen::SetUp();
    Config.BbsName = "Valdrek Test BBS";
  }
};

TEST_F(Bulletins, TheTitleBox) {
  ShowTitleScreen(UserBaseKind::Telegard);
  EXPECT_EQ(ScreenRow(1), '\xDA' + Repeat(Line, 76) + "\xBF  ");
  // The box has 76 columns between its borders. The 9 characters of the name leave 67 for the
  // rules, 34 left and 33 right; the 13 of the version leave 63, 31 left and 32 right, so the odd
  // rule does not stay on one side.
  EXPECT_EQ(ScreenRow(2, 1, 78), '\xC3' + Repeat(Line, 34) + " Valdrek " + Repeat(Line, 33) + "\xB4");
  EXPECT_EQ(ScreenRow(3, 1, 78), '\xC3' + Repeat(Line, 31) + " Version 3.7 " + Repeat(Line, 32) + "\xB4");
  EXPECT_EQ(ScreenRow(6), '\xC0' + Repeat(Line, 76) + "\xD9  ");
  EXPECT_EQ(Colours(1, 1, 78), std::string(78, '9'));
  // Colours shows a blank as a dot and otherwise the colour's hex digit: B is light cyan, 9 light
  // blue.
  EXPECT_EQ(Colours(2, 1, 78), std::string(35, '9') + ".BBBBBBB." + std::string(34, '9'));
  EXPECT_EQ(Colours(3, 1, 78), std::string(32, '9') + ".BBBBBBB.BBB." + std::string(33, '9'));
  // The credit rows keep the row rule: one blank at each end of a text in colour 3.
  for (const int row : {4, 5}) {
    const std::string text = ScreenRow(row, 1, 78);
    ASSERT_EQ(text.front(), '\xC3') << row;
    ASSERT_EQ(text.back(), '\xB4') << row;
    // Starts past the left border at index 0 and, going back, before the right one at 77, so the
    // search sees rules and text only.
    const std::size_t first = text.find_first_not_of(Line, 1);
    const std::size_t last = text.find_last_not_of(Line, 76);
    ASSERT_NE(first, std::string::npos) << row;
    EXPECT_EQ(text[first], ' ') << row;
    EXPECT_EQ(text[last], ' ') << row;
    EXPECT_NE(text[first + 1], ' ') << row;
    EXPECT_NE(text[last - 1], ' ') << row;
    EXPECT_EQ(text.substr(1, first - 1), Repeat(Line, static_cast<int>(first) - 1)) << row;
    const std::string colours = Colours(row, 1, 78);
    EXPECT_EQ(colours.substr(0, first), std::string(first, '9')) << row;
    EXPECT_EQ(colours.substr(last + 1), std::string(78 - last - 1, '9')) << row;
    EXPECT_EQ(colours.substr(first, last - first + 1).find_first_not_of("3."), std::string::npos) << row;
  }
  EXPECT_EQ(TrimmedScreenRow(7), "");
  EXPECT_EQ(LocalCursor().Row, 8);
  EXPECT_EQ(LocalCursor().Column, 1);
  EXPECT_EQ(TakeSent().substr(0, 1), "\f");  // with the status line shown, the caller's screen clears by FF
}

// The first credit row names the package whose users are ranked.
TEST_F(Bulletins, TheTitleBoxNamesTheBbsPackage) {
  struct Case {
    UserBaseKind Kind;
    std::string Credit;
  } cases[] = {
      {UserBaseKind::Telegard, " Ranks the users of your Telegard BBS "},
      {UserBaseKind::Telegard2, " Ranks the users of your Telegard BBS "},
      {UserBaseKind::Synchronet, " Ranks the users of your Synchronet BBS "},
      {UserBaseKind::Enigma, " Ranks the users of your ENiGMA\xAB BBS "},
  };
  for (const Case& c : cases) {
    ShowTitleScreen(c.Kind);
    EXPECT_NE(ScreenRow(4, 1, 78).find(c.Credit), std::string::npos) << c.Credit;
  }
}

// Rank, name, dot leader, value and unit of one entry, as the caller must see it.
struct Entry {
  std::string Name;
  std::int32_t Value;
  int ValueColumn;
};

TEST_F(Bulletins, EveryValueStartsInColumnFiftyThreeUnlessTheNameIsTooLong) {
  // Entry 1 has its name from column 19 (the rank at 16, three characters long), so a name of 34
  // ends at column 52 and leaves no dot; 35 and 36 push the value to 54 and 55. Entry 10 starts
  // its name at 20, so 33 characters already fill the space. The largest 32-bit value and a
  // negative one check that the width of a value does not move its start.
  const Entry entries[] = {
      {"None", 0, 53},
      {std::string(34, 'N'), 7, 53},
      {std::string(35, 'N'), 7, 54},
      {std::string(36, 'N'), 7, 55},
      {"NEGATIVE-NANCY", -32768, 53},
      {"BIG-UPLOADER", 2147483647, 53},
      {"A", 10000000, 53},
      {"Eight", 1000, 53},
      {"Nine", 1, 53},
      {std::string(33, 'T'), 42, 53},  // entry 10: a two-digit rank and one dot fewer
  };
  RankList& list = Rankings.Lists[15];
  for (int entry = 1; entry <= 10; ++entry) {
    list.Names[entry].Assign(entries[entry - 1].Name);
    list.Values[entry] = entries[entry - 1].Value;
  }
  PressKeys("x");
  ShowBulletin(15);
  for (int entry = 1; entry <= 10; ++entry) {
    const Entry& expected = entries[entry - 1];
    const int row = 7 + entry;
    const std::string rank = std::to_string(entry) + ". ";
    const int nameColumn = 16 + static_cast<int>(rank.size());
    // For None in entry 1: 53 - 19 - 4 = 30 dots.
    const int dots = expected.ValueColumn - nameColumn - static_cast<int>(expected.Name.size());
    const std::string value = std::to_string(expected.Value);
    EXPECT_EQ(TrimmedScreenRow(row), std::string(15, ' ') + rank + expected.Name +
                                         std::string(static_cast<std::size_t>(dots), '.') + value + "k Uploaded")
        << entry;
    EXPECT_EQ(Colours(row, 16, 15 + static_cast<int>(rank.size()) - 1), std::string(rank.size() - 1, '3')) << entry;
    EXPECT_EQ(Colours(row, nameColumn, expected.ValueColumn - 1),
              std::string(expected.Name.size(), 'B') + std::string(static_cast<std::size_t>(dots), '1'))
        << entry;
    EXPECT_EQ(Colours(row, expected.ValueColumn, expected.ValueColumn + static_cast<int>(value.size()) - 1),
              std::string(value.size(), 'B'))
        << entry;
    EXPECT_EQ(Colours(row, expected.ValueColumn + static_cast<int>(value.size()),
                      expected.ValueColumn + static_cast<int>(value.size()) + 9),
              "9.99999999")
        << entry;
  }
}

TEST_F(Bulletins, APeriodsBulletinNamesThePeriodUnderTheHeader) {
  RankedPeriods periods(clock_);
  struct Case {
    std::optional<Period> Shown;
    const char* Row4;
    const char* First;  // entry 1 of Top Callers
  } cases[] = {
      {std::nullopt, "", "               1. BETA..............................21 Calls"},
      {Period::Week, "                                   This Week",
       "               1. ALPHA.............................3 Calls"},
      {Period::Last30Days, "                               The Last 30 Days",
       "               1. ALPHA.............................3 Calls"},
  };
  // BETA leads of all time and ALPHA in both periods, so the first entry tells which tables were
  // drawn. Row 4 is centred by the header's rule: This Week has 9 characters, (79 - 9) / 2 = 35
  // blanks; The Last 30 Days has 16 and gets 31.
  for (const Case& c : cases) {
    PressKeys("x");
    ShowBulletin(5, {.Of = c.Shown});
    EXPECT_EQ(TrimmedScreenRow(3), "                         Valdrek Test BBS Top Callers") << c.Row4;
    EXPECT_EQ(TrimmedScreenRow(4), c.Row4);
    EXPECT_EQ(Colours(4, 1, 80).find_first_not_of("B."), std::string::npos) << c.Row4;
    EXPECT_EQ(ScreenRow(5), ' ' + Repeat(Line, 77) + "  ") << c.Row4;
    EXPECT_EQ(TrimmedScreenRow(8), c.First);
  }
}

TEST_F(Bulletins, TheTitleBoxOfAPeriod) {
  RankedPeriods periods(clock_);
  ShowTitleScreen(UserBaseKind::Telegard, {.Of = Period::Month});
  EXPECT_EQ(ScreenRow(2, 1, 78), '\xC3' + Repeat(Line, 28) + " Valdrek: This Month " + Repeat(Line, 27) + "\xB4");
  EXPECT_EQ(Colours(2, 1, 78), std::string(29, '9') + ".BBBBBBBB.BBBB.BBBBB." + std::string(28, '9'));
  EXPECT_EQ(ScreenRow(3, 1, 78), '\xC3' + Repeat(Line, 31) + " Version 3.7 " + Repeat(Line, 32) + "\xB4");
}

TEST_F(Bulletins, TheHeaderIsCentredOverTheRules) {
  struct Case {
    std::string BbsName;
    int HeaderColumn;
  } cases[] = {
      {"Valdrek Test BBS", 22},   // 16 + 20 characters: (79 - 36) div 2 blanks
      {"", 30},                   // the title alone, 20 characters
      {std::string(58, 'x'), 1},  // 78 characters: no blank
      {std::string(59, 'x'), 1},  // 79
      {"   Spaced", 26},          // leading blanks of the name are kept
  };
  // For the spaced name: 9 + 20 = 29 characters, (79 - 29) / 2 = 25 blanks, so the header with its
  // own three blanks begins at column 26.
  for (const Case& c : cases) {
    Config.BbsName.Assign(c.BbsName);
    PressKeys("x");
    ShowBulletin(1);
    const std::string header = c.BbsName + " Top Message Posters";
    EXPECT_EQ(ScreenRow(3, c.HeaderColumn, c.HeaderColumn + static_cast<int>(header.size()) - 1), header) << c.BbsName;
    // Where the header starts in column 1 this asks for columns 1 to 0, an empty text on both
    // sides.
    EXPECT_EQ(ScreenRow(3, 1, c.HeaderColumn - 1), std::string(static_cast<std::size_t>(c.HeaderColumn - 1), ' '))
        << c.BbsName;
    EXPECT_EQ(ScreenRow(2), ' ' + Repeat(Line, 77) + "  ") << c.BbsName;
    EXPECT_EQ(ScreenRow(5), ' ' + Repeat(Line, 77) + "  ") << c.BbsName;
    EXPECT_EQ(Colours(2, 2, 78), std::string(77, '9')) << c.BbsName;
    EXPECT_EQ(Colours(3, 1, 80).find_first_not_of("B."), std::string::npos) << c.BbsName;
  }
}

TEST_F(Bulletins, AHeaderOfMoreThan255CharactersIsCutAndGoesOutWithoutALineEnd) {
  Config.BbsName.Assign(std::string(255, 'x'));
  PressKeys("x");
  ShowBulletin(1);
  const std::string blue = "\x1b[0;1;34;40m";
  const std::string lightCyan = "\x1b[0;1;36;40m";
  // The name alone fills the 255 characters, so nothing of the title is left. The rules usually
  // stand two rows below the header; here one line end comes between them.
  EXPECT_NE(TakeSent().find(Repeat(Line, 77) + "\r\n" + lightCyan + std::string(255, 'x') + "\r\n" + blue + " " + Line),
            std::string::npos);
}

TEST_F(Bulletins, TheKeyBarWaitsInRowTwentyTwo) {
  PressKeys("zq");
  ShowBulletin(1);
  EXPECT_EQ(TrimmedScreenRow(21), "");
  EXPECT_EQ(TrimmedScreenRow(22), ' ' + Repeat(Square, 4) + " Press A Key " + Repeat(Square, 4));
  // One blank, four squares, the 13 columns of text and four squares again; the colours rise to
  // light cyan towards the text and fall away in mirror order.
  EXPECT_EQ(Colours(22, 1, 22),
            ".1"
            "93B"
            ".FFFFF.F.FFF."
            "B391");
  EXPECT_EQ(LocalCursor().Row, 22);
  EXPECT_EQ(LocalCursor().Column, 1);
  EXPECT_EQ(waiter_.Keys.size(), 1u);  // one key ends the bulletin, whichever it is
  const std::string black = "\x1b[0;0;30;40m", blue = "\x1b[0;0;34;40m", lightBlue = "\x1b[0;1;34;40m",
                    cyan = "\x1b[0;0;36;40m", lightCyan = "\x1b[0;1;36;40m", white = "\x1b[0;1;37;40m";
  // Row 21 is addressed and a line end leads down to the bar in row 22. After the key, row 21 is
  // addressed again, 35 blanks are written and the line end leaves the cursor at row 22, column 1.
  const std::string bar = "\x1b[21;1H" + black + "\r\n" + blue + " " + Square + lightBlue + Square + cyan + Square +
                          lightCyan + Square + white + " Press A Key " + lightCyan + Square + cyan + Square +
                          lightBlue + Square + blue + Square + "\x1b[21;1H" + black + std::string(35, ' ') + "\r\n";
  const std::string sent = TakeSent();
  ASSERT_GE(sent.size(), bar.size());
  EXPECT_EQ(sent.substr(sent.size() - bar.size()), bar);
}

TEST_F(Bulletins, APlainTextCallerGetsTheBarAfterAnEmptyLineAndNoEscape) {
  Plain();
  Rankings.Lists[5].Names[10] = "Max";
  Rankings.Lists[5].Values[10] = -3;
  PressKeys("x");
  ShowBulletin(5);
  const std::string sent = TakeSent();
  EXPECT_EQ(sent.find('\x1b'), std::string::npos);
  // Name column 20 plus 3 characters gives 23, so 30 dots lead to column 53.
  const std::string lastRow = std::string(15, ' ') + "10. Max" + std::string(30, '.') + "-3 Calls\r\n";
  const std::string bar = ' ' + Repeat(Square, 4) + " Press A Key " + Repeat(Square, 4);
  // The last 37 bytes are the 35 blanks and their line end, the 2 before the bar the empty line.
  EXPECT_EQ(sent.substr(sent.size() - lastRow.size() - 2 - bar.size() - 37),
            lastRow + "\r\n" + bar + std::string(35, ' ') + "\r\n");
  // The form feed clears the screen, row 1 is a single blank, and the next blank already opens the
  // rules in row 2.
  EXPECT_EQ(sent.substr(0, 5), "\f \r\n ");
}

// A measure the user base does not keep shows no made-up entries: the header
// as ever, then one line that says so, then the key bar.
TEST_F(Bulletins, AListOfAMeasureNotKeptSaysSoInsteadOfItsEntries) {
  for (const bool ansi : {true, false}) {
    if (!ansi) Plain();
    InitRankTables();
    MarkListsKept(MeasuresKept::All().Without(Measure::MinutesOnline));
    PressKeys("x");
    ShowBulletin(8);
    EXPECT_EQ(ScreenRow(3, 23, 56), "Valdrek Test BBS Lowest time Users") << ansi;
    EXPECT_EQ(TrimmedScreenRow(8), std::string(15, ' ') + "This BBS keeps no count of minutes online") << ansi;
    if (ansi) {
      EXPECT_EQ(Colours(8, 16, 19), "BBBB");
    }
    EXPECT_EQ(TrimmedScreenRow(9), "") << ansi;
    // None is the name an empty entry carries; it must not go out for a list nobody counted.
    EXPECT_EQ(TakeSent().find("None"), std::string::npos) << ansi;
  }
}

}  // namespace
