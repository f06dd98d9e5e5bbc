#pragma once

// The PC's console as DOS and its ANSI driver kept it: bytes written to the
// console land in the text screen at the console's cursor, in the driver's
// colour, with the driver acting on its escape sequences (ESC[...m colours,
// ESC[2J, ESC[row;colH, ESC[K) and on CR, LF, BS, TAB, FF and BEL. Rows and
// columns are 1-based. The same cursor is the one direct screen operations
// (row clearing, cursor placement) use.

#include <cstdint>
#include <string_view>

#include "platform/screen_position.h"

struct LocalPosition {
  int Row = 1;
  int Column = 1;
};

// Code page 437 bytes through the driver. A sequence may be split across calls.
void LocalConsoleWrite(std::string_view bytes);

LocalPosition LocalCursor();
// A position off the 80 x 25 screen is ignored, as the text-screen services did.
void SetLocalCursor(Row row, Column column);

// The driver's colour, as its colour sequences left it.
std::uint8_t LocalConsoleAttribute();

// The text attribute of direct row clearing, apart from the driver's colour.
std::uint8_t LocalTextAttribute();
void SetLocalTextAttribute(std::uint8_t attribute);

// Rows first..last become blanks in the text attribute, column 1 to the row's end.
void ClearLocalRows(Row first, Row last);

// True once for every run of BELs written since the last call.
bool TakeLocalBell();

// The console as at power-on: cursor home, both attributes light grey on
// black, no sequence half read. The cells stay as they are.
void ResetLocalConsole();
