#pragma once

// Direct writes into the text screen through the session's VideoBuffer: no
// console driver, no cursor movement. Positions are 1-based and byte-wide,
// as on the PC.
// Nothing is clipped at a row's end, but no access ever leaves the screen's
// 2000 cells: a write that would run past the last cell stops there.

#include <cstdint>
#include <string_view>

#include "localscreen/video_memory.h"
#include "platform/colours.h"
#include "platform/pstring.h"
#include "platform/screen_position.h"

// Byte offset of a cell from the start of the screen, two bytes a cell.
using ScreenOffset = std::uint16_t;

// The text screen and how to reach it: the in-memory screen, no retrace wait.
void DetectVideo();

ScreenOffset CellOffset(Column column, Row row);
std::uint8_t MakeAttr(Foreground foreground, Background background);
PString<80> RepeatChar(std::uint8_t count, char character);  // at most 80 copies

void ScreenWrite(Column column, Row row, std::uint8_t attribute, std::string_view text);
void ScreenWriteChars(Column column, Row row, std::string_view text);  // attributes stay

// Copies count cells between the screen and a buffer of at least count cells.
void ScreenReadCells(ScreenOffset from, Cell* to, std::uint16_t count);
void ScreenWriteCells(const Cell* from, ScreenOffset to, std::uint16_t count);
