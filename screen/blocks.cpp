#include "screen/blocks.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <new>

#include "screen/video.h"

namespace {

std::size_t moveHeapLimit = std::numeric_limits<std::size_t>::max();

std::uint8_t Width(std::uint8_t x1, std::uint8_t x2) { return static_cast<std::uint8_t>(x2 - x1 + 1); }

// Calls copy(screen offset, buffer index, count) for each row of the rectangle
// while the buffer has room.
template <typename Copy>
void ForEachRow(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2, std::size_t bufferCells,
                Copy copy) {
  const std::size_t width = Width(x1, x2);
  for (int row = y1; row <= y2; ++row) {
    const std::size_t index = static_cast<std::size_t>(row - y1) * width;
    if (index >= bufferCells) return;
    copy(CellOffset(x1, static_cast<std::uint8_t>(row)), index,
         static_cast<std::uint16_t>(std::min(width, bufferCells - index)));
  }
}

void WriteBlank(std::int16_t column, std::int16_t row, std::uint8_t attribute, std::int16_t count) {
  const PString<80> blanks = RepeatChar(static_cast<std::uint8_t>(count), ' ');
  ScreenWrite(static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(row), attribute, blanks.View());
}

}  // namespace

void SaveBlock(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2, std::span<Cell> buffer) {
  ForEachRow(x1, y1, x2, y2, buffer.size(), [&](ScreenOffset offset, std::size_t index, std::uint16_t count) {
    ScreenReadCells(offset, buffer.data() + index, count);
  });
}

void RestoreBlock(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2, std::span<const Cell> buffer) {
  ForEachRow(x1, y1, x2, y2, buffer.size(), [&](ScreenOffset offset, std::size_t index, std::uint16_t count) {
    ScreenWriteCells(buffer.data() + index, offset, count);
  });
}

void MoveBlock(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2, std::uint8_t newX,
               std::uint8_t newY) {
  const auto bytes = static_cast<std::uint16_t>((x2 - x1 + 1) * (y2 - y1 + 1) * 2);
  if (bytes > moveHeapLimit) return;
  const std::size_t cells = bytes / 2u;
  const std::unique_ptr<Cell[]> buffer(new (std::nothrow) Cell[cells]);
  if (!buffer) return;
  SaveBlock(x1, y1, x2, y2, {buffer.get(), cells});
  RestoreBlock(newX, newY, static_cast<std::uint8_t>(newX + x2 - x1), static_cast<std::uint8_t>(newY + y2 - y1),
               {buffer.get(), cells});
}

void ScrollBlock(ScrollDirection direction, std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2) {
  if (direction != ScrollUp) return;
  MoveBlock(x1, static_cast<std::uint8_t>(y1 + 1), x2, y2, x1, y1);
  ScreenWriteChars(x1, y2, RepeatChar(Width(x1, x2), ' ').View());
}

void DrawWindow(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::uint8_t foreground,
                std::uint8_t background, FrameStyle style) {
  if (style != FrameBlank) return;
  const std::uint8_t attribute = MakeAttr(foreground, background);
  const auto inner = static_cast<std::int16_t>(x2 - x1 - 1);
  const auto edgeRow = [&](std::int16_t row) {
    WriteBlank(x1, row, attribute, 1);
    WriteBlank(static_cast<std::int16_t>(x1 + 1), row, attribute, inner);
    WriteBlank(x2, row, attribute, 1);
  };
  edgeRow(y1);
  for (int row = y1 + 1; row <= y2 - 1; ++row) {
    WriteBlank(x1, static_cast<std::int16_t>(row), attribute, 1);
    WriteBlank(x2, static_cast<std::int16_t>(row), attribute, 1);
  }
  edgeRow(y2);
  for (int row = y1 + 1; row <= y2 - 1; ++row) {
    WriteBlank(static_cast<std::int16_t>(x1 + 1), static_cast<std::int16_t>(row), attribute, inner);
  }
}

void SetMoveHeapLimit(std::size_t bytes) { moveHeapLimit = bytes; }
