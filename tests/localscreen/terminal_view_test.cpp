/*
 * Checks how the 80 by 25 screen is fitted to terminals of other sizes. ViewOn turns a terminal
 * size and the status bar's presence into a view; ScreenRowAt then says which screen row a
 * terminal row shows, and CursorOn where a screen position lands. When rows run short, the bar's
 * rows 24 and 25 keep the bottom and the caller's rows above them are cut.
 */
#include "localscreen/terminal_view.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Layout {
  TerminalSize Terminal;
  bool StatusBar;
  int Columns;
  std::vector<int> ScreenRows;  // shown on terminal rows 1, 2, ...
};

// A run of rows with others behind it: Rows(1, 8, {24, 25}) gives the ten rows of a 40 by 10
// terminal with the bar.
std::vector<int> Rows(int first, int last, std::vector<int> more = {}) {
  std::vector<int> rows;
  for (int row = first; row <= last; ++row) rows.push_back(row);
  rows.insert(rows.end(), more.begin(), more.end());
  return rows;
}

TEST(TerminalView, WhichScreenRowsShowOnEachTerminal) {
  const std::vector<Layout> layouts = {
      {{80, 25}, true, 80, Rows(1, 25)},
      {{80, 24}, true, 80, Rows(1, 22, {24, 25})},  // row 23 is the one left out
      {{80, 24}, false, 80, Rows(1, 24)},
      {{100, 30}, true, 80, Rows(1, 25)},
      {{40, 10}, true, 40, Rows(1, 8, {24, 25})},
      {{40, 10}, false, 40, Rows(1, 10)},
      {{132, 12}, true, 80, Rows(1, 10, {24, 25})},
  };
  for (const Layout& layout : layouts) {
    const TerminalView view = ViewOn(layout.Terminal, layout.StatusBar);
    SCOPED_TRACE(testing::Message() << layout.Terminal.Columns << " x " << layout.Terminal.Rows
                                    << (layout.StatusBar ? " with the bar" : " without the bar"));
    EXPECT_FALSE(view.TooSmall);
    EXPECT_EQ(view.Columns, layout.Columns);
    // Fatal on a mismatch, as the loop below uses view.Rows to index ScreenRows.
    ASSERT_EQ(view.Rows, static_cast<int>(layout.ScreenRows.size()));
    for (int row = 1; row <= view.Rows; ++row) {
      EXPECT_EQ(ScreenRowAt(view, row), layout.ScreenRows[static_cast<std::size_t>(row - 1)]) << "terminal row " << row;
    }
  }
}

TEST(TerminalView, TooSmallBelowFortyColumnsOrTenRows) {
  EXPECT_TRUE(ViewOn({39, 25}, true).TooSmall);
  EXPECT_TRUE(ViewOn({80, 9}, false).TooSmall);
  EXPECT_TRUE(ViewOn({1, 1}, true).TooSmall);
  EXPECT_FALSE(ViewOn({40, 10}, true).TooSmall);
}

// Cursor is a place on the 80 by 25 screen, Shown the place on the terminal it must come to. On 40
// by 10 with the bar, 12,79 becomes 8,40: row 8 is the last caller's row shown and 40 the last
// column.
struct CursorCase {
  TerminalSize Terminal;
  bool StatusBar;
  LocalPosition Cursor;
  LocalPosition Shown;
};

TEST(TerminalView, TheCursorOnItsCellOrTheNearestShownOne) {
  const std::vector<CursorCase> cases = {
      {{80, 25}, true, {25, 80}, {25, 80}}, {{80, 24}, true, {20, 39}, {20, 39}},
      {{80, 24}, true, {23, 5}, {22, 5}},  // the row left out: the last caller's row shown
      {{80, 24}, true, {24, 1}, {23, 1}},  // in the bar
      {{80, 24}, true, {25, 80}, {24, 80}}, {{80, 24}, false, {25, 7}, {24, 7}},  // below the terminal
      {{40, 10}, true, {20, 39}, {8, 39}},  {{40, 10}, true, {12, 79}, {8, 40}},  // beyond the width as well
      {{40, 10}, true, {25, 41}, {10, 40}}, {{100, 30}, true, {25, 80}, {25, 80}},
  };
  for (const CursorCase& check : cases) {
    SCOPED_TRACE(testing::Message() << check.Terminal.Columns << " x " << check.Terminal.Rows << ", cursor at "
                                    << check.Cursor.Row << "," << check.Cursor.Column);
    const LocalPosition shown = CursorOn(ViewOn(check.Terminal, check.StatusBar), check.Cursor);
    EXPECT_EQ(shown.Row, check.Shown.Row);
    EXPECT_EQ(shown.Column, check.Shown.Column);
  }
}

}  // namespace
