/*
 * Checks the drawing, copying, moving and scrolling of text cells on ColourTextScreen, the shared
 * screen of 25 rows by 80 columns. The Primitives fixture marks all cells before a test and keeps
 * a copy in before_, so a test can say which earlier cell should now stand where. Columns and rows
 * count from 1, while the array behind them counts from 0. Many cases sit at the last cell, where
 * an operation has to stop instead of writing on.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "screen/blocks.h"
#include "screen/video.h"
#include "session/session.h"
#include "tests/support/screen_cells.h"

namespace {

// Each cell gets a character and an attribute of its own, so that any cell
// that moves, or fails to, shows.
class Primitives : public ::testing::Test {
 protected:
  // Also called in the middle of a test to undo a move. The marks depend on the index alone, so
  // before_ comes out the same each time.
  void SetUp() override {
    DetectVideo();
    for (std::size_t index = 0; index < ColourTextScreen.size(); ++index) ColourTextScreen[index] = Marked(index);
    before_ = ColourTextScreen;
  }
  // The largest size lifts the limit again, so that one test's small heap does not reach the next.
  void TearDown() override { SetMoveHeapLimit(static_cast<std::size_t>(-1)); }

  // The attribute is the row number and the 80 characters within a row differ, which makes each
  // pair unique. Index 82 gives 's' with attribute 2. The characters run from '!' to 'z', so a
  // blank always means that something wrote there.
  static Cell Marked(std::size_t index) {
    return {static_cast<std::uint8_t>('!' + index % 90), static_cast<std::uint8_t>(index / 80 + 1)};
  }
  // Column 3 of row 2 is index 82. The position is not checked, so callers must stay within 1..80
  // and 1..25.
  static Cell& At(int column, int row) {
    return ColourTextScreen[static_cast<std::size_t>((row - 1) * 80 + column - 1)];
  }
  static const Cell& Before(const TextScreen& screen, int column, int row) {
    return screen[static_cast<std::size_t>((row - 1) * 80 + column - 1)];
  }

  // Rows [first, last] hold what rows [first + shift, last + shift] held before.
  void ExpectRowsFrom(int first, int last, int shift) const {
    for (int row = first; row <= last; ++row) {
      for (int column = 1; column <= 80; ++column) {
        const Cell& expected = Before(before_, column, row + shift);
        // A failed ASSERT leaves this helper at the first wrong cell, which keeps the output
        // short, but the calling test goes on.
        ASSERT_EQ(At(column, row).Character, expected.Character) << column << "," << row;
        ASSERT_EQ(At(column, row).Attribute, expected.Attribute) << column << "," << row;
      }
    }
  }

  TextScreen before_{};
};

TEST(ScreenArithmetic, CellOffsetAttributeAndRepeat) {
  // Offsets count bytes, two to a cell and 160 to a row: column 80 of row 25 is 24 * 160 + 79 * 2
  // = 3998.
  EXPECT_EQ(CellOffset(Column{1}, Row{1}), 0);
  EXPECT_EQ(CellOffset(Column{80}, Row{1}), 158);
  EXPECT_EQ(CellOffset(Column{1}, Row{2}), 160);
  EXPECT_EQ(CellOffset(Column{80}, Row{25}), 3998);
  EXPECT_EQ(CellOffset(Column{0}, Row{1}), 0xFFFE);  // 16-bit wrap, far off the screen
  EXPECT_EQ(MakeAttr(Black, OnLightGrey), 0x70);
  EXPECT_EQ(MakeAttr(White, OnBlue), 0x1F);
  EXPECT_EQ(MakeAttr(Foreground{0x1F}, Background{0x0F}), 0xFF);  // kept to 8 bits
  EXPECT_EQ(RepeatChar(3, '-').View(), "---");
  EXPECT_EQ(RepeatChar(0, '-').View(), "");
  // The repeat count is limited to 80, the width of one row.
  EXPECT_EQ(RepeatChar(255, ' ').Length(), 80u);
}

TEST_F(Primitives, ScreenWriteRunsOnAcrossRowsAndStopsAtTheLastCell) {
  // Rows follow each other in memory, so the text fills indexes 78 to 81 and index 82, column 3 of
  // row 2, must stay as it was.
  ScreenWrite(Column{79}, Row{1}, 0x1E, "abcd");
  EXPECT_EQ(ScreenRow(1, 79, 80), "ab");
  EXPECT_EQ(ScreenRow(2, 1, 2), "cd");
  EXPECT_EQ(At(2, 2).Attribute, 0x1E);
  EXPECT_EQ(At(3, 2).Character, before_[82].Character);

  ScreenWrite(Column{79}, Row{25}, 0x4F, "xyz-beyond");
  EXPECT_EQ(ScreenRow(25, 79, 80), "xy");
  EXPECT_EQ(At(80, 25).Attribute, 0x4F);

  const TextScreen kept = ColourTextScreen;
  ScreenWrite(Column{0}, Row{1}, 0x07, "outside");  // starts past the end of the screen
  // Row 26 would begin at offset 4000, the first byte after the screen.
  ScreenWrite(Column{1}, Row{26}, 0x07, "outside");
  ScreenWrite(Column{5}, Row{5}, 0x07, "");
  EXPECT_EQ(0, std::memcmp(kept.data(), ColourTextScreen.data(), sizeof kept));
}

TEST_F(Primitives, ScreenWriteCharsKeepsAttributes) {
  ScreenWriteChars(Column{10}, Row{3}, "hi");
  EXPECT_EQ(ScreenRow(3, 10, 11), "hi");
  EXPECT_EQ(At(10, 3).Attribute, before_[2 * 80 + 9].Attribute);
  ScreenWriteChars(Column{80}, Row{25}, "zq");
  EXPECT_EQ(At(80, 25).Character, 'z');
}

TEST_F(Primitives, CellCopiesStopAtTheEndOfTheScreen) {
  std::vector<Cell> buffer(10, Cell{'#', 0x55});
  // Only columns 77 to 80 exist, so 4 of the 10 cells asked for arrive, in buffer[0] to buffer[3].
  ScreenReadCells(CellOffset(Column{77}, Row{25}), buffer.data(), 10);
  EXPECT_EQ(buffer[3].Character, At(80, 25).Character);
  EXPECT_EQ(buffer[4].Character, '#');  // nothing read past the last cell

  ScreenWriteCells(buffer.data(), CellOffset(Column{78}, Row{25}), 10);
  EXPECT_EQ(At(78, 25).Character, buffer[0].Character);
  EXPECT_EQ(At(80, 25).Character, buffer[2].Character);
}

TEST_F(Primitives, SaveAndRestoreBlockRowByRow) {
  // Three columns by two rows, stored row by row: saved[3] is the first cell of the second row,
  // and its attribute 3 names screen row 3.
  std::vector<Cell> saved(3 * 2);
  SaveBlock(Column{5}, Row{2}, Column{7}, Row{3}, saved);
  EXPECT_EQ(saved[0].Character, At(5, 2).Character);
  EXPECT_EQ(saved[2].Character, At(7, 2).Character);
  EXPECT_EQ(saved[3].Character, At(5, 3).Character);
  EXPECT_EQ(saved[3].Attribute, 3);

  // A block may go back to another place of the same size. The attributes travel with it, so row
  // 11 now shows 3, and the cell to its right is untouched.
  RestoreBlock(Column{1}, Row{10}, Column{3}, Row{11}, saved);
  EXPECT_EQ(At(1, 10).Character, saved[0].Character);
  EXPECT_EQ(At(3, 11).Character, saved[5].Character);
  EXPECT_EQ(At(3, 11).Attribute, 3);
  EXPECT_EQ(At(4, 11).Character, Before(before_, 4, 11).Character);
}

TEST_F(Primitives, BlockCopiesNeverOutgrowTheirBuffer) {
  // A width computed in 8 bits wraps (10..5 is 252 cells a row); the buffer
  // bounds the copy instead of the caller's arithmetic.
  std::vector<Cell> small(4, Cell{'#', 0});
  SaveBlock(Column{10}, Row{1}, Column{5}, Row{1}, small);
  EXPECT_EQ(small[3].Character, At(13, 1).Character);
  // The same bound holds on the way back: 80 cells are asked for, 4 are held, and column 5 keeps
  // its mark.
  RestoreBlock(Column{1}, Row{25}, Column{80}, Row{25}, small);
  EXPECT_EQ(At(4, 25).Character, small[3].Character);
  EXPECT_EQ(At(5, 25).Character, Before(before_, 5, 25).Character);
}

TEST_F(Primitives, DrawWindowFillsTheStatusRows) {
  DrawWindow(Column{1}, Row{24}, Column{80}, Row{25}, Black, OnLightGrey, FrameBlank);
  for (int row = 24; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      ASSERT_EQ(At(column, row).Character, ' ');
      ASSERT_EQ(At(column, row).Attribute, 0x70);
    }
  }
  ExpectRowsFrom(1, 23, 0);
}

TEST_F(Primitives, DrawWindowFillsFrameAndInterior) {
  DrawWindow(Column{3}, Row{2}, Column{6}, Row{5}, Yellow, OnBlue, FrameBlank);
  // The scan takes in cells around the 4 by 4 window too, so a fill one column or row too wide
  // would show.
  for (int row = 1; row <= 6; ++row) {
    for (int column = 1; column <= 8; ++column) {
      const bool inside = column >= 3 && column <= 6 && row >= 2 && row <= 5;
      const Cell expected = inside ? Cell{' ', 0x1E} : Before(before_, column, row);
      EXPECT_EQ(At(column, row).Character, expected.Character) << column << "," << row;
      EXPECT_EQ(At(column, row).Attribute, expected.Attribute) << column << "," << row;
    }
  }
}

TEST_F(Primitives, ScrollUpMovesRowsAndBlanksTheLastWithItsAttributes) {
  ScrollBlock(ScrollUp, Column{1}, Row{1}, Column{80}, Row{23});
  ExpectRowsFrom(1, 22, 1);
  for (int column = 1; column <= 80; ++column) {
    ASSERT_EQ(At(column, 23).Character, ' ');
    // The blanked row keeps its own attribute, 23; the row below the block lends it nothing.
    ASSERT_EQ(At(column, 23).Attribute, Before(before_, column, 23).Attribute);
  }
  ExpectRowsFrom(24, 25, 0);
}

TEST_F(Primitives, ScrollWithTooLittleHeapOnlyBlanksTheLastRow) {
  // One byte less than the 3520 that the 22 moving rows need. The move is then left out, yet row
  // 23 is still blanked and its text is lost.
  SetMoveHeapLimit(22 * 80 * 2 - 1);
  ScrollBlock(ScrollUp, Column{1}, Row{1}, Column{80}, Row{23});
  ExpectRowsFrom(1, 22, 0);
  EXPECT_EQ(ScreenRow(23), std::string(80, ' '));
  EXPECT_EQ(At(1, 23).Attribute, 23);
  ExpectRowsFrom(24, 25, 0);
}

TEST_F(Primitives, MoveOntoAnOverlappingTargetCopiesTheUnchangedSource) {
  // Source and target share rows 2 to 22. A copy in the wrong direction would read cells it had
  // already overwritten, so both directions are tried.
  MoveBlock(Column{1}, Row{2}, Column{80}, Row{23}, Column{1}, Row{1});  // up
  ExpectRowsFrom(1, 22, 1);
  SetUp();
  MoveBlock(Column{1}, Row{1}, Column{80}, Row{22}, Column{1}, Row{2});  // down
  ExpectRowsFrom(2, 23, -1);
  SetUp();
  // Columns 1..40 go to 3..42; a plain forward copy would repeat the first two cells all along the
  // row.
  MoveBlock(Column{1}, Row{1}, Column{40}, Row{1}, Column{3}, Row{1});  // right, within one row
  for (int column = 3; column <= 42; ++column) {
    ASSERT_EQ(At(column, 1).Character, Before(before_, column - 2, 1).Character);
  }
}

TEST_F(Primitives, MoveOffTheScreenWritesOnlyWhatLiesOnIt) {
  // The first source row lands on row 25 and the second would fall on row 26, so it is dropped. It
  // must not wrap round to the top either.
  MoveBlock(Column{1}, Row{1}, Column{80}, Row{2}, Column{1}, Row{25});
  ExpectRowsFrom(25, 25, -24);
  ExpectRowsFrom(1, 24, 0);
}

}  // namespace
