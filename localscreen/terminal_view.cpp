/*
 * ViewOn settles how the screen fits a smaller terminal; ScreenRowAt and CursorOn then map rows by
 * that view, in opposite directions.
 */
#include "localscreen/terminal_view.h"

#include <algorithm>

#include "localscreen/video_memory.h"

namespace {

constexpr int StatusBarRows = 2;

}  // namespace

TerminalView ViewOn(TerminalSize terminal, bool statusBarShown) {
  TerminalView view;
  view.TooSmall = terminal.Columns < SmallestUsefulTerminal.Columns || terminal.Rows < SmallestUsefulTerminal.Rows;
  view.Columns = std::clamp(terminal.Columns, 1, ScreenColumns);
  view.Rows = std::clamp(terminal.Rows, 1, ScreenRows);
  const bool barAtTheBottom = statusBarShown && view.Rows < ScreenRows;
  view.CallerRows = barAtTheBottom ? view.Rows - StatusBarRows : view.Rows;
  return view;
}

// On 20 rows with the status bar, rows 1-18 show themselves and 19 and 20 show 24 and 25.
int ScreenRowAt(const TerminalView& view, int terminalRow) {
  return terminalRow <= view.CallerRows ? terminalRow : ScreenRows - (view.Rows - terminalRow);
}

// In that view cursor row 24 becomes 19, while hidden row 21 falls back to 18.
LocalPosition CursorOn(const TerminalView& view, LocalPosition cursor) {
  const int column = std::min(cursor.Column, view.Columns);
  if (cursor.Row <= view.CallerRows) return {cursor.Row, column};
  const int barRow = view.Rows - (ScreenRows - cursor.Row);
  if (barRow > view.CallerRows) return {barRow, column};
  return {view.CallerRows, column};
}
