#include "terminal/output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "localscreen/local_console.h"
#include "screen/video.h"
#include "session/session.h"
#include "terminal/fossil_port.h"
#include "terminal/input.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_waiter.h"
#include "tests/support/screen_cells.h"
#include "tests/support/scripted_fossil.h"

namespace {

// A remote ANSI session on a scripted driver that records what the caller
// receives; the clock stands still, so no tick redraws or counts anything.
class Output : public ::testing::Test {
 protected:
  void SetUp() override {
    UseClock(clock_);
    UseWaiter(waiter_);
    SetToolkitDefaults();
    DetectVideo();
    ResetLocalConsole();
    ColourTextScreen.fill(Cell{'.', 0x1E});
    InstallFossilDriver(driver_);
    Session.LocalMode = false;
    Session.GraphicsMode = 1;
    Session.MinutesLeft = 60;
    TimerTick();  // the run's first minute change, out of the way
  }
  void TearDown() override {
    RemoveFossilDriver();
    UseSystemWaiter();
    UseSystemClock();
  }

  std::string TakeSent() { return std::exchange(driver_.Sent, {}); }

  static std::string Padded(const std::string& text, char fill = ' ') {
    return (text + std::string(80, fill)).substr(0, 80);
  }
  static void MarkStatusRows() {
    ScreenWrite(Column{1}, Row{24}, 0x70, "status top");
    ScreenWrite(Column{1}, Row{25}, 0x70, "status bottom");
  }
  static void ExpectStatusRowsMarked() {
    EXPECT_EQ(ScreenRow(24), Padded("status top", '.'));
    EXPECT_EQ(ScreenRow(25), Padded("status bottom", '.'));
  }

  FakeClock clock_{{2026, 12, 22}, {13, 45, 7, 0}};
  FakeWaiter waiter_{clock_};
  ScriptedFossil driver_;
};

TEST_F(Output, ColourSequences) {
  struct Case {
    std::uint8_t Background, Foreground, Blink;
    const char* Sequence;
    std::uint8_t LocalAttribute;
  } cases[] = {
      {0, 15, 0, "\x1b[0;1;37;40m", 0x0F},  // white on black
      {0, 13, 1, "\x1b[1;5;35;40m", 0x8D},  // light magenta blinking
      {0, 3, 0, "\x1b[0;0;36;40m", 0x03},   // cyan
      {1, 4, 1, "\x1b[0;5;31;44m", 0x94},   // red blinking on blue
      {6, 9, 0, "\x1b[0;1;34;43m", 0x69},   // light blue on brown
  };
  for (const Case& c : cases) {
    Session.Snoop = false;  // the local screen gets the sequence whatever Snoop says
    SetColour(Background{c.Background}, Foreground{c.Foreground}, Blink{c.Blink});
    EXPECT_EQ(TakeSent(), c.Sequence) << c.Sequence + 1;
    EXPECT_EQ(LocalConsoleAttribute(), c.LocalAttribute) << c.Sequence + 1;
  }
  // The stored colour is the caller writes' business.
  EXPECT_EQ(Session.CurrentBackground, OnBlack);
  EXPECT_EQ(Session.CurrentForeground, White);
  EXPECT_EQ(Session.CurrentBlink, Steady);
}

TEST_F(Output, AColourSequenceOnlyWhenTheColourChanges) {
  SendText(OnBlack, White, Steady, "in the start colour ");
  SendText(OnBlack, Cyan, Steady, "ab");
  SendText(OnBlack, Cyan, Steady, "cd");
  SendLine(OnBlack, Black, Steady, "");
  SendLine(OnBlack, Black, Steady, "");
  EXPECT_EQ(TakeSent(), "in the start colour \x1b[0;0;36;40mabcd\x1b[0;0;30;40m\r\n\r\n");
  EXPECT_EQ(Session.CurrentForeground, Black);
}

TEST_F(Output, LineEndsStayInsideTheTextsLimit) {
  struct Case {
    std::size_t Length;
    const char* Mode;
    const char* End;
  } cases[] = {
      {10, "CrLf", "\r\n"}, {253, "CrLf", "\r\n"}, {254, "CrLf", "\r"}, {255, "CrLf", ""},
      {10, "NoCrLf", ""},   {10, "crlf", ""},      {10, "CrLf ", ""},
  };
  for (const Case& c : cases) {
    const std::string text(c.Length, 'x');
    EmitText(Text255(text), LineEndMode(c.Mode), OnBlack, White, Steady);
    EXPECT_EQ(TakeSent(), text + c.End) << c.Length << " " << c.Mode;
  }
  SendLine(OnBlack, White, Steady, Text255(std::string(255, 'y')));
  EXPECT_EQ(TakeSent(), std::string(255, 'y'));
}

TEST_F(Output, CursorPlacement) {
  SendText(OnBlack, LightCyan, Blinking, "x");
  TakeSent();
  struct Case {
    std::uint8_t Row, Column;
    const char* Sent;
  } cases[] = {
      {21, 1, "\x1b[21;1H"}, {25, 80, "\x1b[25;80H"}, {0, 0, "\x1b[0;0H"}, {26, 1, ""}, {1, 81, ""},
  };
  for (const Case& c : cases) {
    const LocalPosition before = LocalCursor();
    GotoRowCol(Row{c.Row}, Column{c.Column});
    // In the colour of the last caller write, so no colour sequence comes first.
    EXPECT_EQ(TakeSent(), c.Sent) << int{c.Row} << "," << int{c.Column};
    if (*c.Sent == '\0') {
      EXPECT_EQ(LocalCursor().Row, before.Row) << int{c.Row} << "," << int{c.Column};
    }
  }
  GotoRowCol(Row{3}, Column{7});
  EXPECT_EQ(LocalCursor().Row, 3);
  EXPECT_EQ(LocalCursor().Column, 7);
}

TEST_F(Output, APlainTextCallerNeverReceivesAnEscape) {
  Session.GraphicsMode = 0;
  SetColour(OnBlack, LightMagenta, Blinking);
  SendText(OnBlue, Yellow, Blinking, "one");
  SendLine(OnBlack, LightBlue, Steady, "two");
  GotoRowCol(Row{21}, Column{1});
  LocalLine(OnBlack, White, Steady, "local");
  NewLine();
  ClearScreen();
  Session.StatusLineOn = true;
  ClearScreen();
  EXPECT_EQ(TakeSent(), "onetwo\r\n\r\n\f\f");
}

TEST_F(Output, LocalLineShowsLocallyAndPutsTheCallersColourBack) {
  SendText(OnBlack, LightCyan, Steady, "name");
  TakeSent();
  SetLocalCursor(Row{5}, Column{1});
  LocalLine(OnBlack, Yellow, Steady, "for the sysop");
  EXPECT_EQ(TakeSent(), "\x1b[0;1;33;40m\x1b[0;1;36;40m");
  EXPECT_EQ(ScreenRow(5), Padded("for the sysop", '.'));
  EXPECT_EQ(ScreenCell(5, 1).Attribute, 0x0E);
  EXPECT_EQ(LocalCursor().Row, 6);
  EXPECT_EQ(Session.CurrentForeground, LightCyan);
  SendText(OnBlack, LightCyan, Steady, "more");
  EXPECT_EQ(TakeSent(), "more");
}

// An ANSI caller's clear also clears and homes the way xterm reads it.
TEST_F(Output, ClearScreenWithTheStatusLineSendsFormFeedAndKeepsTheBar) {
  for (const bool snoop : {true, false}) {
    ColourTextScreen.fill(Cell{'.', 0x1E});
    MarkStatusRows();
    Session.StatusLineOn = true;
    Session.Snoop = snoop;
    SetLocalCursor(Row{12}, Column{40});
    ClearScreen();
    EXPECT_EQ(TakeSent(), "\f\x1b[H\x1b[2J") << snoop;
    EXPECT_EQ(ScreenRow(1), snoop ? Padded("") : Padded("", '.')) << snoop;
    EXPECT_EQ(ScreenRow(23), snoop ? Padded("") : Padded("", '.')) << snoop;
    if (snoop) {
      EXPECT_EQ(ScreenCell(23, 80).Attribute, 0x07);
    }
    ExpectStatusRowsMarked();
    EXPECT_EQ(LocalCursor().Row, 1);
    EXPECT_EQ(LocalCursor().Column, 1);
  }
}

TEST_F(Output, ClearScreenWithoutTheStatusLine) {
  // ANSI: the clear goes through the caller write, in white on black.
  SendText(OnBlack, Cyan, Steady, "x");
  TakeSent();
  SetLocalCursor(Row{12}, Column{40});
  ClearScreen();
  EXPECT_EQ(TakeSent(), "\x1b[0;1;37;40m\x1b[2J\x1b[H");
  EXPECT_EQ(ScreenRow(25), Padded(""));
  EXPECT_EQ(ScreenCell(25, 1).Attribute, 0x0F);  // the console driver clears in its colour
  EXPECT_EQ(LocalCursor().Row, 1);

  // Plain: the whole local screen in light grey, whatever Snoop says, then FF.
  Session.GraphicsMode = 0;
  Session.Snoop = false;
  ColourTextScreen.fill(Cell{'.', 0x1E});
  SetLocalCursor(Row{12}, Column{40});
  ClearScreen();
  EXPECT_EQ(TakeSent(), "\f");
  EXPECT_EQ(ScreenRow(25), Padded(""));
  EXPECT_EQ(ScreenCell(25, 80).Attribute, 0x07);
  EXPECT_EQ(LocalCursor().Row, 1);
}

TEST_F(Output, SnoopAndBells) {
  // Snoop off: the caller gets the text, the local screen only the colour.
  Session.Snoop = false;
  SetLocalCursor(Row{3}, Column{1});
  SendText(OnBlack, LightRed, Steady, "hidden");
  EXPECT_EQ(TakeSent(), "\x1b[0;1;31;40mhidden");
  EXPECT_EQ(ScreenRow(3), Padded("", '.'));
  EXPECT_EQ(LocalConsoleAttribute(), 0x0C);

  // A bell rings for the caller only; in a local session for the sysop.
  Session.Snoop = true;
  TakeLocalBell();
  SendText(OnBlack, LightRed, Steady, "a\ab");
  EXPECT_EQ(TakeSent(), "a\ab");
  EXPECT_FALSE(TakeLocalBell());
  EXPECT_EQ(ScreenRow(3), Padded("ab", '.'));

  Session.LocalMode = true;
  driver_.Calls.clear();
  SendText(OnBlack, LightRed, Steady, "c\ad");
  EXPECT_TRUE(TakeLocalBell());
  EXPECT_EQ(ScreenRow(3), Padded("abcd", '.'));
  EXPECT_TRUE(driver_.Calls.empty());
}

TEST_F(Output, LineEndsKeepTheTextAboveTheStatusLine) {
  Session.StatusLineOn = true;
  MarkStatusRows();
  ScreenWrite(Column{1}, Row{1}, 0x07, "first row");
  SetLocalCursor(Row{23}, Column{1});
  SendLine(OnBlack, White, Steady, "last row");
  EXPECT_EQ(ScreenRow(22), Padded("last row", '.'));
  EXPECT_EQ(ScreenRow(23).substr(0, 8), "        ");
  EXPECT_EQ(ScreenRow(1), Padded("", '.'));  // row 2 moved up into it
  EXPECT_EQ(LocalCursor().Row, 23);
  ExpectStatusRowsMarked();

  SendText(OnBlack, White, Steady, "abc");
  NewLine();
  EXPECT_EQ(ScreenRow(22).substr(0, 3), "abc");
  EXPECT_EQ(LocalCursor().Row, 23);
  EXPECT_EQ(LocalCursor().Column, 1);
  LocalLine(OnBlack, White, Steady, "sysop");
  EXPECT_EQ(ScreenRow(22).substr(0, 5), "sysop");
  ExpectStatusRowsMarked();

  // A cursor left on the bar's rows by other output is brought back to row 23, in its column.
  SetLocalCursor(Row{25}, Column{9});
  KeepAboveStatusLine();
  EXPECT_EQ(LocalCursor().Row, 23);
  EXPECT_EQ(LocalCursor().Column, 9);
}

// Every caller write runs the clock before and after its text, and once
// more before a colour change; with OUTBUFF the clock's carrier check is the
// only status request, so the driver's calls show where the ticks are.
TEST_F(Output, TheClockRunsAroundEveryCallerWrite) {
  constexpr std::uint8_t Status = 0x03, Transmit = 0x01;
  Session.OutputBuffered = true;
  driver_.Calls.clear();
  SendText(OnBlack, White, Steady, "ab");
  EXPECT_EQ(driver_.Functions(), (std::vector<std::uint8_t>{Status, Transmit, Transmit, Status}));

  driver_.Calls.clear();
  SendText(OnBlack, Cyan, Steady, "a");
  // Two ticks, the colour sequence and the text, a tick.
  std::vector<std::uint8_t> expected(2 + 12 + 1 + 1, Transmit);
  expected[0] = expected[1] = expected.back() = Status;
  EXPECT_EQ(driver_.Functions(), expected);

  // Nothing else ticks.
  driver_.Calls.clear();
  NewLine();
  SetColour(OnBlack, Blue, Steady);
  LocalLine(OnBlack, Green, Steady, "x");
  for (const std::uint8_t function : driver_.Functions()) EXPECT_EQ(function, Transmit);
}

}  // namespace
