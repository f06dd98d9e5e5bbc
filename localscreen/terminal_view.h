#pragma once

// Where the 80 x 25 text screen shows on a sysop's terminal of any size: at
// the top left, columns beyond the terminal's width cut. On fewer than 25
// rows the status bar, while it is shown, keeps the terminal's bottom two
// rows, and the caller's rows show from row 1 down as far as fits above it;
// without the bar the screen's rows show from row 1 down.

#include "localscreen/local_console.h"

struct TerminalSize {
  int Columns = 80;
  int Rows = 25;
};

// Below this the terminal only gets a line saying what it needs.
constexpr TerminalSize SmallestUsefulTerminal{40, 10};

struct TerminalView {
  bool TooSmall = false;
  int Columns = 80;     // screen columns 1 to Columns show in the same terminal columns
  int Rows = 25;        // terminal rows drawn
  int CallerRows = 25;  // rows 1 to CallerRows show in the same terminal rows; the bar's rows below
};

TerminalView ViewOn(TerminalSize terminal, bool statusBarShown);

// The screen row that terminal row (1 to Rows) shows.
int ScreenRowAt(const TerminalView& view, int terminalRow);

// Where the sysop sees the screen's cursor: on its own cell when that is
// shown; a column beyond the terminal's width at the last column; a row that
// is not shown on the last of the caller's rows that is.
LocalPosition CursorOn(const TerminalView& view, LocalPosition cursor);
