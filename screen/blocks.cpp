/*
 * Rectangles are handled row by row: ForEachRow turns each row into a screen offset, a buffer
 * index and a cell count, which SaveBlock and RestoreBlock pass to the cell copies of
 * screen/video.h in opposite directions. MoveBlock is a save followed by a restore through a heap
 * buffer, and ScrollBlock is a move one row up followed by blanking the last row. DrawWindow needs
 * no buffer and writes runs of spaces directly.
 */
#include "screen/blocks.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <new>

#include "screen/video.h"

namespace {

// In bytes. The starting maximum can never be exceeded by MoveBlock's 16-bit size, so no move is
// refused until a lower limit is set.
std::size_t moveHeapLimit = std::numeric_limits<std::size_t>::max();

// A rectangle in the byte-wide positions the screen services took.
struct Corners {
  Corners(Column left, Row top, Column right, Row bottom)
      : X1(static_cast<std::uint8_t>(left.Value)),
        Y1(static_cast<std::uint8_t>(top.Value)),
        X2(static_cast<std::uint8_t>(right.Value)),
        Y2(static_cast<std::uint8_t>(bottom.Value)) {}
  std::uint8_t X1, Y1, X2, Y2;
};

// Both end columns count: 1 to 80 gives 80, and an x2 one less than x1 gives 0.
std::uint8_t Width(std::uint8_t x1, std::uint8_t x2) { return static_cast<std::uint8_t>(x2 - x1 + 1); }

// Calls copy(screen offset, buffer index, count) for each row of the rectangle
// while the buffer has room.
template <typename Copy>
void ForEachRow(Corners block, std::size_t bufferCells, Copy copy) {
  const std::size_t width = Width(block.X1, block.X2);
  // The counter is an int so that a Y2 of 255 still ends the loop; a byte would wrap to 0.
  for (int row = block.Y1; row <= block.Y2; ++row) {
    const std::size_t index = static_cast<std::size_t>(row - block.Y1) * width;
    // With columns 5 to 8 the width is 4 and the third row starts at index 8. A 10-cell buffer
    // takes 2 cells of that row, and the next row, at index 12, ends the walk.
    if (index >= bufferCells) return;
    copy(CellOffset(Column{block.X1}, Row{row}), index,
         static_cast<std::uint16_t>(std::min(width, bufferCells - index)));
  }
}

void WriteBlank(int column, int row, std::uint8_t attribute, int count) {
  const PString<80> blanks = RepeatChar(static_cast<std::uint8_t>(count), ' ');
  ScreenWrite(Column{column}, Row{row}, attribute, blanks.View());
}

}  // namespace

void SaveBlock(Column x1, Row y1, Column x2, Row y2, std::span<Cell> buffer) {
  ForEachRow({x1, y1, x2, y2}, buffer.size(), [&](ScreenOffset offset, std::size_t index, std::uint16_t count) {
    ScreenReadCells(offset, buffer.data() + index, count);
  });
}

void RestoreBlock(Column x1, Row y1, Column x2, Row y2, std::span<const Cell> buffer) {
  ForEachRow({x1, y1, x2, y2}, buffer.size(), [&](ScreenOffset offset, std::size_t index, std::uint16_t count) {
    ScreenWriteCells(buffer.data() + index, offset, count);
  });
}

void MoveBlock(Column x1, Row y1, Column x2, Row y2, Column newX, Row newY) {
  const Corners block(x1, y1, x2, y2);
  // Two bytes a cell, so the full screen of 80 by 25 takes 4000.
  const auto bytes = static_cast<std::uint16_t>((block.X2 - block.X1 + 1) * (block.Y2 - block.Y1 + 1) * 2);
  if (bytes > moveHeapLimit) return;
  const std::size_t cells = bytes / 2u;
  // With nothrow a failed allocation gives a null pointer, which the next line can test, instead
  // of an exception.
  const std::unique_ptr<Cell[]> buffer(new (std::nothrow) Cell[cells]);
  if (!buffer) return;
  // The whole source is read before the first target cell is written; that is what lets the two
  // overlap.
  SaveBlock(x1, y1, x2, y2, {buffer.get(), cells});
  const auto newX1 = static_cast<std::uint8_t>(newX.Value);
  const auto newY1 = static_cast<std::uint8_t>(newY.Value);
  // The far corner comes from the source's size, so both rectangles have the same row width and
  // the buffer indexes match. Rows 2 to 23 moved to row 1 end at 1 + 23 - 2 = 22.
  RestoreBlock(newX, newY, Column{static_cast<std::uint8_t>(newX1 + block.X2 - block.X1)},
               Row{static_cast<std::uint8_t>(newY1 + block.Y2 - block.Y1)}, {buffer.get(), cells});
}

void ScrollBlock(ScrollDirection direction, Column x1, Row y1, Column x2, Row y2) {
  if (direction != ScrollUp) return;
  const Corners block(x1, y1, x2, y2);
  // The source starts at the second row. A block of one row gives an empty source, so nothing is
  // copied and only the blanking below remains.
  MoveBlock(x1, Row{static_cast<std::uint8_t>(block.Y1 + 1)}, x2, y2, x1, y1);
  // The move wrote only as far as the row above, so the last row still shows its old text until
  // this.
  ScreenWriteChars(x1, y2, RepeatChar(Width(block.X1, block.X2), ' ').View());
}

void DrawWindow(Column x1, Row y1, Column x2, Row y2, Foreground foreground, Background background, FrameStyle style) {
  if (style != FrameBlank) return;
  const std::uint8_t attribute = MakeAttr(foreground, background);
  const int left = x1.Value;
  const int right = x2.Value;
  const int inner = right - left - 1;
  // With columns 10 to 20, inner is 9: the three writes cover column 10, columns 11 to 19 and
  // column 20.
  const auto edgeRow = [&](int row) {
    WriteBlank(left, row, attribute, 1);
    WriteBlank(left + 1, row, attribute, inner);
    WriteBlank(right, row, attribute, 1);
  };
  edgeRow(y1.Value);
  // A window of one or two rows has no rows between its edges, and both loops are skipped.
  for (int row = y1.Value + 1; row <= y2.Value - 1; ++row) {
    WriteBlank(left, row, attribute, 1);
    WriteBlank(right, row, attribute, 1);
  }
  edgeRow(y2.Value);
  for (int row = y1.Value + 1; row <= y2.Value - 1; ++row) WriteBlank(left + 1, row, attribute, inner);
}

void SetMoveHeapLimit(std::size_t bytes) { moveHeapLimit = bytes; }
