/*
 * Draws the two-row bar on screen rows 24 and 25 and reads it back from the screen cells. The
 * fixture puts a fixed clock, session values, a cursor position and a screen full of dots in place
 * before each test. A test then sets templates, by hand in Session or through BuildStatusPages,
 * and draws with DrawStatusLine or, to change the page as well, SelectStatusPage. All of this
 * works on global state, so values must be set before the call that uses them.
 */
#include "terminal/status_line.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "localscreen/local_console.h"
#include "screen/video.h"
#include "session/session.h"
#include "tests/support/fake_clock.h"
#include "tests/support/screen_cells.h"

namespace {

class StatusLine : public ::testing::Test {
 protected:
  // The clock goes in before SetToolkitDefaults, which takes the program's start time from it
  // (page three shows that time).
  void SetUp() override {
    UseClock(clock_);
    SetToolkitDefaults();
    DetectVideo();
    ResetLocalConsole();
    // Dots in 0x1F differ from the bar's blanks in 0x70, so a cell left unpainted, or painted
    // outside the bar, shows up.
    ColourTextScreen.fill(Cell{'.', 0x1F});
    Session.MinutesLeft = 7;
    Session.SecurityLevel = 255;
    Session.BaudText = "300 BAUD,N,8,1";
    Session.GraphicsMode = 1;
    SetLocalCursor(Row{12}, Column{34});
  }
  // clock_ is destroyed with the fixture, so the system clock is put back while clock_ still
  // exists.
  void TearDown() override { UseSystemClock(); }

  // A bar row as drawn: one blank, the line from column 2, blanks to the end.
  static std::string Bar(const std::string& line) { return (" " + line + std::string(80, ' ')).substr(0, 80); }

  std::string DrawnTop(const char* top) {
    Session.StatusTop[1] = top;
    Session.StatusPage = 1;
    DrawStatusLine();
    return ScreenRow(24);
  }

  // A failed ASSERT returns from this helper but not from the test that called it: one wrong cell
  // is reported, not 160.
  static void ExpectBarAttribute() {
    for (int row = 24; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column)
        ASSERT_EQ(ScreenCell(row, column).Attribute, 0x70) << row << "," << column;
    }
  }
  static void ExpectTextRowsUntouched() {
    for (int row = 1; row <= 23; ++row) ASSERT_EQ(ScreenRow(row), std::string(80, '.')) << row;
  }

  FakeClock clock_{{2026, 12, 22}, {13, 45, 7, 0}};
};

TEST_F(StatusLine, Macros) {
  struct Case {
    const char* Template;
    const char* Drawn;
  };
  // Values are padded to a fixed width, 8 columns for ~R and 5 for ~S. A "~" that starts no macro
  // becomes "?" and the character after it is read afresh, so "~~R" gives "?" and then the
  // minutes. Macro letters are upper case.
  const Case cases[] = {
      {"Time Left : ~R", "Time Left : 7 Min   "},
      {"[~S] [~C] [~A] [~B]", "[255  ] [13:45] [[ANSI]] [300 Bps   ]"},
      {"~X marks", "?X marks"},
      {"ends in ~", "ends in ?"},
      {"~~R", "?7 Min   "},
      {"~r is no macro", "?r is no macro"},
      {"", ""},
  };
  for (const Case& test : cases) EXPECT_EQ(DrawnTop(test.Template), Bar(test.Drawn)) << test.Template;
  ExpectBarAttribute();
  ExpectTextRowsUntouched();
}

TEST_F(StatusLine, MacroValuesAtTheirWidths) {
  struct Case {
    std::int16_t Minutes;
    std::int16_t Security;
    std::uint8_t Graphics;
    const char* Baud;
    const char* Drawn;
  };
  // Each value is padded or cut to its width: "32767 Min" has 9 characters and loses its last in 8
  // columns. Security is shown as an unsigned 16-bit number, so -1 reads 65535. The baud text ends
  // at its first blank, is recased and gets " Bps": "CONNECT 115200" becomes "Connect Bps", cut to
  // 10 columns.
  const Case cases[] = {
      {45, 10, 0, "14400 baud", "45 Min  |10   |      |14400 Bps "},
      {-3, -1, 1, "2400", "-3 Min  |65535|[ANSI]|2400 Bps  "},
      {32767, 32767, 0, "CONNECT 115200", "32767 Mi|32767|      |Connect Bp"},
      {0, 0, 0, "3~r,N", "0 Min   |0    |      |3?r,n Bps "},  // a "~" in a value shows as "?"
      {0, 0, 0, "", "0 Min   |0    |      | Bps      "},
  };
  for (const Case& test : cases) {
    Session.MinutesLeft = test.Minutes;
    Session.SecurityLevel = test.Security;
    Session.GraphicsMode = test.Graphics;
    Session.BaudText = test.Baud;
    EXPECT_EQ(DrawnTop("~R|~S|~A|~B"), Bar(test.Drawn)) << test.Baud;
  }
}

TEST_F(StatusLine, ExpandedLinesAreCutAt78) {
  // The template is itself 78 characters long but expands to 8 + 74 + 5 = 87. The cut leaves the
  // minutes and 70 of the x's, and nothing of ~S.
  const std::string longTemplate = "~R" + std::string(74, 'x') + "~S";
  const std::string expanded = ("7 Min   " + std::string(74, 'x') + "255  ").substr(0, 78);
  EXPECT_EQ(DrawnTop(longTemplate.c_str()), Bar(expanded));
  // 78 characters from column 2 end at column 79, so the last column stays blank.
  EXPECT_EQ(ScreenCell(24, 80).Character, ' ');
}

TEST_F(StatusLine, PageTwoHoldsTheNames) {
  // The names must be in Session before BuildStatusPages runs. It recases them word by word, and a
  // hyphen starts a new word too.
  Session.BoardName = "THE CASTLE BBS";
  Session.SysopName = "JOHN DOE-SMITH";
  BuildStatusPages();
  SelectStatusPage(2);
  EXPECT_EQ(ScreenRow(24), Bar("BBS Name:   The Castle Bbs"));
  EXPECT_EQ(ScreenRow(25), Bar("Sysop Name: John Doe-Smith"));
}

TEST_F(StatusLine, PageFourNamesTheCaller) {
  struct Case {
    std::string Alias, RealName;
    std::string Top, Bottom;
  };
  const std::string alias(35, 'a'), realName(35, 'r');
  // The alias comes first and the real name stands in when it is empty. The bottom row is filled
  // when both names exist and differ; the comparison minds case, so "JOHN SMITH" and "John Smith"
  // count as two names. Neither name is recased.
  const Case cases[] = {
      {"Johnny", "John Smith", "Caller : Johnny", "Real Name : John Smith"},
      {"", "John Smith", "Caller : John Smith", ""},
      {"Johnny", "", "Caller : Johnny", ""},
      {"John Smith", "John Smith", "Caller : John Smith", ""},
      {"JOHN SMITH", "John Smith", "Caller : JOHN SMITH", "Real Name : John Smith"},
      {"dArK lOrD", "", "Caller : dArK lOrD", ""},
      // A name brings in no macro: its "~" shows as a stray one does.
      {"~R~S", "a~Cb~", "Caller : ?R?S", "Real Name : a?Cb?"},
      {alias, realName, "Caller : " + alias, "Real Name : " + realName},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Alias + '|' + c.RealName);
    ColourTextScreen.fill(Cell{'.', 0x1F});
    Session.CallerAlias = std::string_view(c.Alias);
    Session.CallerRealName = std::string_view(c.RealName);
    BuildStatusPages();
    SelectStatusPage(4);
    EXPECT_EQ(ScreenRow(24), Bar(c.Top));
    EXPECT_EQ(ScreenRow(25), Bar(c.Bottom));
    ExpectBarAttribute();
    ExpectTextRowsUntouched();
  }
}

TEST_F(StatusLine, PageThreeIsMadeAtEveryDraw) {
  clock_.SetTime({9, 5, 3, 0});
  SetToolkitDefaults();  // started at 09:05:03
  Session.MinutesLeft = 7;
  clock_.SetTime({10, 30, 0, 0});
  SelectStatusPage(3);
  EXPECT_EQ(ScreenRow(24), Bar("Program started on: 12-22-26 at 09:05   Current Time : 10:30   7 Min    Left"));
  EXPECT_EQ(ScreenRow(25), Bar("Flags:  A:[        ]  B:[        ]  C:[        ]  D:[        ]   [Snoop ON]"));
  // BuildStatusPages is not called after these changes: the draw itself must pick up the snoop
  // state, the minutes and the time.
  Session.Snoop = false;
  Session.MinutesLeft = 6;
  clock_.SetTime({10, 31, 0, 0});
  DrawStatusLine();
  EXPECT_EQ(ScreenRow(24), Bar("Program started on: 12-22-26 at 09:05   Current Time : 10:31   6 Min    Left"));
  EXPECT_EQ(ScreenRow(25), Bar("Flags:  A:[        ]  B:[        ]  C:[        ]  D:[        ]   [Snoop OFF]"));
}

TEST_F(StatusLine, PagesFourToNineAreAnEmptyBar) {
  BuildStatusPages();  // from a drop file that names no caller
  for (std::uint8_t page = 4; page <= 9; ++page) {
    // Without fresh dots, the blank bar of the page before would pass for this one.
    ColourTextScreen.fill(Cell{'.', 0x1F});
    SelectStatusPage(page);
    EXPECT_EQ(ScreenRow(24), std::string(80, ' ')) << int{page};
    EXPECT_EQ(ScreenRow(25), std::string(80, ' ')) << int{page};
    ExpectBarAttribute();
  }
}

TEST_F(StatusLine, TenHidesTheBarAndTwoBringsItBack) {
  Session.StatusBottom[2] = "page two";
  SelectStatusPage(1);
  // Set before the bar is hidden, because hiding clears its rows in whatever text attribute is
  // current.
  SetLocalTextAttribute(0x07);
  SelectStatusPage(10);
  EXPECT_FALSE(Session.StatusLineOn);
  EXPECT_EQ(Session.StatusPage, 10);
  EXPECT_EQ(ScreenRow(24), std::string(80, ' '));
  EXPECT_EQ(ScreenCell(24, 1).Attribute, 0x07);  // cleared in the text attribute, not painted
  EXPECT_EQ(ScreenCell(25, 80).Attribute, 0x07);
  ExpectTextRowsUntouched();
  EXPECT_EQ(LocalCursor().Row, 12);
  EXPECT_EQ(LocalCursor().Column, 34);

  SelectStatusPage(2);
  EXPECT_TRUE(Session.StatusLineOn);
  EXPECT_EQ(Session.StatusPage, 2);
  EXPECT_EQ(ScreenRow(25), Bar("page two"));
  ExpectBarAttribute();
}

// DrawStatusLine does not look at StatusLineOn: it paints page 10 like another page and leaves the
// flag false.
TEST_F(StatusLine, DrawnWhileHiddenShowsABlankBar) {
  Session.StatusTop[10] = "";
  SelectStatusPage(10);
  DrawStatusLine();  // as the Alt-D key does
  EXPECT_FALSE(Session.StatusLineOn);
  EXPECT_EQ(ScreenRow(24), std::string(80, ' '));
  ExpectBarAttribute();
}

TEST_F(StatusLine, DrawingKeepsTheCursor) {
  // The last cell above the bar, where a cursor moved by the drawing and not put back would be
  // noticed.
  SetLocalCursor(Row{23}, Column{80});
  Session.StatusPage = 0;  // not a page: nothing but the bar
  DrawStatusLine();
  EXPECT_EQ(LocalCursor().Row, 23);
  EXPECT_EQ(LocalCursor().Column, 80);
  EXPECT_EQ(ScreenRow(24), std::string(80, ' '));
}

}  // namespace
