/*
 * Writes text and ANSI sequences to the local console and checks what they leave in
 * ColourTextScreen, the cursor, the colour and the bell. This state outlives each call, so the
 * fixture resets it and fills the screen with dots, which tell an untouched cell from a blanked
 * one. Rows and columns count from 1 on a screen of 25 by 80. The driver's colour, set by
 * sequences ending in m, is separate from the text attribute that ClearLocalRows uses.
 */
#include "localscreen/local_console.h"

#include <gtest/gtest.h>

#include <string>

#include "localscreen/video_memory.h"
#include "tests/support/screen_cells.h"

namespace {

class LocalConsole : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLocalConsole();
    // Filled after the reset, so nothing the reset does to the screen can remove the dots.
    ColourTextScreen.fill(Cell{'.', 0x01});
  }

  static void ExpectCursor(int row, int column) {
    EXPECT_EQ(LocalCursor().Row, row);
    EXPECT_EQ(LocalCursor().Column, column);
  }
};

TEST_F(LocalConsole, WritesTextAtTheCursorInTheDriverColour) {
  LocalConsoleWrite("\x1b[0;1;33;44mAB\r\n\x1b[0;0;36;40mC");
  EXPECT_EQ(ScreenRow(1, 1, 3), "AB.");
  // ANSI and PC colours number red and blue differently: 33 is PC colour 6, bold adds 8, and
  // background 44 is PC colour 1, which makes 0x1E.
  EXPECT_EQ(ScreenCell(1, 1).Attribute, 0x1E);
  EXPECT_EQ(ScreenCell(2, 1).Character, 'C');
  EXPECT_EQ(ScreenCell(2, 1).Attribute, 0x03);
  ExpectCursor(2, 2);
}

TEST_F(LocalConsole, ColourSequences) {
  struct Case {
    std::uint8_t Before;
    const char* Sequence;
    std::uint8_t After;
  };
  // A sequence changes only what it names: 31 on 0x1E replaces the low three bits with PC red, 4,
  // and keeps bright and the blue background, giving 0x1C.
  const Case cases[] = {
      {0x07, "\x1b[0;1;37;40m", 0x0F},  // white on black
      {0x07, "\x1b[1;5;35;40m", 0x8D},  // light magenta blinking
      {0x9F, "\x1b[0;0;36;40m", 0x03},  // cyan, reset first
      {0x07, "\x1b[0;5;32;41m", 0xC2},  // blinking green on red
      {0x1E, "\x1b[m", 0x07},           // no parameter is a reset
      {0x1E, "\x1b[31m", 0x1C},         // colour keeps brightness and background
      {0x8E, "\x1b[47m", 0xFE},         // background keeps blink
      {0x07, "\x1b[1;7;4;8m", 0x0F},    // what the driver is not asked for is ignored
  };
  for (const Case& test : cases) {
    // Arrive at the starting colour through the driver itself.
    const std::uint8_t pc[] = {0, 4, 2, 6, 1, 5, 3, 7};
    // Starts with a reset so that nothing of the previous case remains. For 0x9F the bits 0x08 and
    // 0x80 add ;1 and ;5, foreground 7 stays 7 and background 1 maps to 4: ESC [0;1;5;37;44m.
    std::string start = "\x1b[0";
    if (test.Before & 0x08) start += ";1";
    if (test.Before & 0x80) start += ";5";
    start += ";3" + std::to_string(pc[test.Before & 7]) + ";4" + std::to_string(pc[(test.Before >> 4) & 7]) + "m";
    LocalConsoleWrite(start);
    // The check after the sequence means nothing from a wrong start, so this one stops the test.
    // Adding 1 skips the ESC, which would otherwise act on the terminal showing the message.
    ASSERT_EQ(LocalConsoleAttribute(), test.Before) << test.Sequence + 1;
    LocalConsoleWrite(test.Sequence);
    EXPECT_EQ(LocalConsoleAttribute(), test.After) << test.Sequence + 1;
  }
}

TEST_F(LocalConsole, ClearScreenUsesTheDriverColourAndHomes) {
  LocalConsoleWrite("\x1b[10;10Hxy\x1b[0;1;37;44m\x1b[2J");
  for (const Cell& cell : ColourTextScreen) {
    ASSERT_EQ(cell.Character, ' ');
    ASSERT_EQ(cell.Attribute, 0x1F);
  }
  ExpectCursor(1, 1);
  LocalConsoleWrite("\x1b[5;5HZ\f");
  EXPECT_EQ(ScreenCell(5, 5).Character, ' ');  // a form feed clears as well
  ExpectCursor(1, 1);
}

TEST_F(LocalConsole, CursorPositioning) {
  struct Case {
    const char* Sequence;
    int Row;
    int Column;
  };
  // A missing or zero parameter counts as 1, and one past the edge stops at row 25 or column 80.
  const Case cases[] = {
      {"\x1b[21;1H", 21, 1}, {"\x1b[H", 1, 1},         {"\x1b[5f", 5, 1},       {"\x1b[;7H", 1, 7},
      {"\x1b[0;0H", 1, 1},   {"\x1b[99;200H", 25, 80}, {"\x1b[12;40f", 12, 40},
  };
  for (const Case& test : cases) {
    // Starts away from every expected position, so an ignored sequence cannot pass.
    LocalConsoleWrite("\x1b[3;3H");
    LocalConsoleWrite(test.Sequence);
    EXPECT_EQ(LocalCursor().Row, test.Row) << test.Sequence + 1;
    EXPECT_EQ(LocalCursor().Column, test.Column) << test.Sequence + 1;
  }
  EXPECT_EQ(ScreenRow(1), std::string(80, '.'));
}

TEST_F(LocalConsole, EraseToEndOfLine) {
  LocalConsoleWrite("\x1b[0;0;37;41m\x1b[4;78H\x1b[K");
  EXPECT_EQ(ScreenRow(4, 76, 80), "..   ");
  EXPECT_EQ(ScreenCell(4, 80).Attribute, 0x47);
  EXPECT_EQ(ScreenCell(5, 1).Character, '.');
  ExpectCursor(4, 78);
}

TEST_F(LocalConsole, WrapsAtColumn80AndScrollsAtTheBottom) {
  // The 80th w fills row 1 and moves the cursor to row 2 at once; the 81st lands there and leaves
  // it in column 2.
  LocalConsoleWrite(std::string(81, 'w'));
  EXPECT_EQ(ScreenCell(1, 80).Character, 'w');
  EXPECT_EQ(ScreenCell(2, 1).Character, 'w');
  ExpectCursor(2, 2);

  // The line feed on row 25 scrolls, and the new bottom row takes the driver's colour, 0x17, not
  // the dots' attribute.
  LocalConsoleWrite("\x1b[0;0;37;44m\x1b[25;1Hlast\r\n");
  EXPECT_EQ(ScreenRow(24, 1, 4), "last");
  EXPECT_EQ(ScreenRow(25), std::string(80, ' '));
  EXPECT_EQ(ScreenCell(25, 1).Attribute, 0x17);
  EXPECT_EQ(ScreenCell(1, 1).Character, 'w');  // row 2 moved up
  ExpectCursor(25, 1);

  LocalConsoleWrite("\x1b[25;80HZ");  // the last cell scrolls at once
  EXPECT_EQ(ScreenCell(24, 80).Character, 'Z');
  ExpectCursor(25, 1);
}

TEST_F(LocalConsole, LineControls) {
  // Backspace moves without erasing, so X replaces a and b stays.
  LocalConsoleWrite("ab\b\bX");
  EXPECT_EQ(ScreenRow(1, 1, 3), "Xb.");
  LocalConsoleWrite("\r\b\bY");  // no further than column 1
  EXPECT_EQ(ScreenCell(1, 1).Character, 'Y');
  LocalConsoleWrite("\r\n\n");  // LF only moves down
  ExpectCursor(3, 1);
  LocalConsoleWrite("ab\nc");
  EXPECT_EQ(ScreenCell(4, 3).Character, 'c');

  // A tab writes blanks up to the next stop, so it covers the dots in columns 1 to 8.
  LocalConsoleWrite("\x1b[6;1H\tT");
  EXPECT_EQ(ScreenRow(6, 1, 9), "        T");
  LocalConsoleWrite("\x1b[7;75H\tU");  // the last tab stop wraps with blanks
  EXPECT_EQ(ScreenRow(7, 75, 80), "      ");
  EXPECT_EQ(ScreenCell(8, 1).Character, 'U');

  EXPECT_FALSE(TakeLocalBell());
  // Two bells leave one flag, which the first TakeLocalBell clears.
  LocalConsoleWrite("\x1b[9;1H\a\a");
  EXPECT_EQ(ScreenCell(9, 1).Character, '.');
  ExpectCursor(9, 1);
  EXPECT_TRUE(TakeLocalBell());
  EXPECT_FALSE(TakeLocalBell());

  // The explicit length keeps the zero byte from ending the string.
  LocalConsoleWrite(std::string("\x01\x00\x7f", 3));  // other codes show as their pictures
  EXPECT_EQ(ScreenCell(9, 1).Character, 1);
  EXPECT_EQ(ScreenCell(9, 2).Character, 0);
  EXPECT_EQ(ScreenCell(9, 3).Character, 0x7F);
}

TEST_F(LocalConsole, SequencesMaySplitAcrossWrites) {
  // One character per call, so the half-read sequence has to survive between writes.
  for (const char character : std::string("\x1b[0;1;31;42m\x1b[3;4HQ")) LocalConsoleWrite({&character, 1});
  EXPECT_EQ(ScreenCell(3, 4).Character, 'Q');
  EXPECT_EQ(ScreenCell(3, 4).Attribute, 0x2C);
}

TEST_F(LocalConsole, UnknownAndBrokenSequencesNeverShowAsText) {
  LocalConsoleWrite("\x1b[=7h\x1b[?25l\x1b[5A\x1b[1J\x1b[2K\x1b[s");
  EXPECT_EQ(ScreenRow(1), std::string(80, '.'));
  ExpectCursor(1, 1);

  // Too many parameters discard the whole sequence, whereas the single huge row number below is
  // only limited to 25.
  LocalConsoleWrite("\x1b[99999999999999999999;1;2;3;4;5;6;7;8;9;10;11m");  // too long to be the driver's
  EXPECT_EQ(LocalConsoleAttribute(), 0x07);
  LocalConsoleWrite("\x1b[9999999999H");
  ExpectCursor(25, 1);

  LocalConsoleWrite("\x1b[1;1H\x1bx\x1b\x1b[1;32mg");  // an ESC that starts no sequence is dropped
  EXPECT_EQ(ScreenRow(1, 1, 2), "xg");
  EXPECT_EQ(ScreenCell(1, 2).Attribute, 0x0A);

  LocalConsoleWrite("\x1b[1;3H\x1b[12\rk");  // a control ends a sequence and acts
  EXPECT_EQ(ScreenCell(1, 1).Character, 'k');
}

TEST_F(LocalConsole, RowClearingAndCursorPlacement) {
  LocalConsoleWrite("\x1b[0;1;37;44m");
  SetLocalTextAttribute(0x07);
  // Rows outside the screen are left out of the range: 24 to 27 clears 24 and 25, and 0 to 1
  // clears row 1.
  ClearLocalRows(Row{24}, Row{27});
  EXPECT_EQ(ScreenRow(24), std::string(80, ' '));
  EXPECT_EQ(ScreenCell(25, 80).Attribute, 0x07);  // the text attribute, not the driver's
  EXPECT_EQ(ScreenCell(23, 80).Character, '.');
  ClearLocalRows(Row{0}, Row{1});
  EXPECT_EQ(ScreenRow(1), std::string(80, ' '));

  SetLocalCursor(Row{23}, Column{17});
  ExpectCursor(23, 17);
  // Unlike ESC [ H, a position off the screen is ignored, not moved to the edge, so the cursor
  // stays at 23, 17.
  SetLocalCursor(Row{26}, Column{1});
  SetLocalCursor(Row{1}, Column{0});
  SetLocalCursor(Row{1}, Column{81});
  ExpectCursor(23, 17);
  EXPECT_EQ(LocalTextAttribute(), 0x07);
}

}  // namespace
