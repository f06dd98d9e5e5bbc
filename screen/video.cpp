/*
 * Reads and writes the cells of the text screen through Session.VideoBuffer, which DetectVideo
 * must have set first. A position becomes a byte offset in CellOffset, CellIndex halves that into
 * a cell index, and CellsOnScreen shortens the count before cells are touched. Text that runs past
 * column 80 continues in the next row.
 */
#include "screen/video.h"

#include <algorithm>

#include "session/session.h"

namespace {

constexpr std::size_t ScreenCells = ColourTextScreen.size();

std::size_t CellIndex(ScreenOffset offset) { return offset / 2u; }

// How many of count cells from the index still lie on the screen.
std::size_t CellsOnScreen(std::size_t index, std::size_t count) {
  // The index is tested first because the subtraction is unsigned and would wrap for an index past
  // the end. Index 1998 with a count of 5 leaves 2 cells.
  return index >= ScreenCells ? 0 : std::min(count, ScreenCells - index);
}

Cell* Screen() { return Session.VideoBuffer; }

}  // namespace

void DetectVideo() {
  Session.VideoBuffer = ColourTextScreen.data();
  Session.SnowCheck = false;
}

ScreenOffset CellOffset(Column column, Row row) {
  // Byte-wide positions in 16-bit address arithmetic: row or column 0 wraps
  // far past the screen.
  const auto x = static_cast<std::uint8_t>(column.Value);
  const auto y = static_cast<std::uint8_t>(row.Value);
  // Row 2, column 3 gives 160 + 4 = 164, which is cell 82. In row 1, column 0 gives -2, which
  // becomes 65534 and so fails the later screen check.
  return static_cast<ScreenOffset>((y - 1) * ScreenColumns * 2 + (x - 1) * 2);
}

std::uint8_t MakeAttr(Foreground foreground, Background background) {
  // The background starts at bit 4: foreground 7 on background 1 gives 0x17.
  return static_cast<std::uint8_t>(foreground.Value | (background.Value << 4));
}

PString<80> RepeatChar(std::uint8_t count, char character) {
  PString<80> text;
  for (std::size_t index = 0; index < count && index < PString<80>::MaxLength; ++index) text.Append(character);
  return text;
}

void ScreenWrite(Column column, Row row, std::uint8_t attribute, std::string_view text) {
  const std::size_t first = CellIndex(CellOffset(column, row));
  const std::size_t count = CellsOnScreen(first, text.size());
  for (std::size_t index = 0; index < count; ++index) {
    Screen()[first + index] = {static_cast<std::uint8_t>(text[index]), attribute};
  }
}

void ScreenWriteChars(Column column, Row row, std::string_view text) {
  const std::size_t first = CellIndex(CellOffset(column, row));
  const std::size_t count = CellsOnScreen(first, text.size());
  for (std::size_t index = 0; index < count; ++index) {
    Screen()[first + index].Character = static_cast<std::uint8_t>(text[index]);
  }
}

void ScreenReadCells(ScreenOffset from, Cell* to, std::uint16_t count) {
  const std::size_t first = CellIndex(from);
  // Where the count is cut at the screen's end, the rest of the buffer keeps its old contents.
  std::copy_n(Screen() + first, CellsOnScreen(first, count), to);
}

void ScreenWriteCells(const Cell* from, ScreenOffset to, std::uint16_t count) {
  const std::size_t first = CellIndex(to);
  std::copy_n(from, CellsOnScreen(first, count), Screen() + first);
}
