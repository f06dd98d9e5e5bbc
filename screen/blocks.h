#pragma once

// Rectangles of the text screen: copied to and from a buffer, moved, scrolled
// and painted blank. (x1, y1) is the top-left and (x2, y2) the bottom-right
// corner, both inside the rectangle.

#include <cstddef>
#include <cstdint>
#include <span>

#include "localscreen/video_memory.h"
#include "platform/colours.h"
#include "platform/screen_position.h"

enum ScrollDirection : std::uint8_t { ScrollUp = 0 };
enum FrameStyle : std::uint16_t { FrameBlank = 0 };

// The rectangle's cells row by row, each row (x2 - x1 + 1) cells, the rows
// back to back. A buffer too small for the rectangle takes what fits.
void SaveBlock(Column x1, Row y1, Column x2, Row y2, std::span<Cell> buffer);
void RestoreBlock(Column x1, Row y1, Column x2, Row y2, std::span<const Cell> buffer);

// Copies the rectangle through a buffer of its own, so source and target may
// overlap; without memory for the buffer nothing moves, and nobody is told.
void MoveBlock(Column x1, Row y1, Column x2, Row y2, Column newX, Row newY);

// Moves the contents up one row; the last row's characters become blanks and
// keep their attributes, even when the move found no memory.
void ScrollBlock(ScrollDirection direction, Column x1, Row y1, Column x2, Row y2);

// Fills the rectangle with blanks in MakeAttr(foreground, background).
void DrawWindow(Column x1, Row y1, Column x2, Row y2, Foreground foreground, Background background, FrameStyle style);

// The largest buffer a move may have, as the heap's largest free block once
// limited it; tests lower it to show a move that finds too little memory.
void SetMoveHeapLimit(std::size_t bytes);
