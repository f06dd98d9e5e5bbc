/*
 * Paint compares the text screen with frame_, the cells last sent, and gathers the bytes for those
 * that differ in out_, which Flush then writes. While it runs, at_ and colour_ follow the
 * terminal's cursor and colour so that needless moves and colour changes are left out. Attach must
 * come first; it and Resize clear painted_, which makes the next paint a full one. Leave relies on
 * the view_ of the last paint.
 */
#include "localscreen/screen_painter.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/colour_map.h"
#include "platform/cp437.h"
#include "platform/retry.h"

namespace {

// Colours reset, line wrap off (a cell in the last column must not scroll), blank.
constexpr const char* StartOver = "\x1b[0m\x1b[?7l\x1b[H\x1b[2J";
constexpr std::string_view TooSmallText = "Local screen needs 40x10 or more";

std::size_t CellIndex(int row, int column) { return static_cast<std::size_t>((row - 1) * ScreenColumns + column - 1); }

bool SameCell(const Cell& left, const Cell& right) {
  return left.Character == right.Character && left.Attribute == right.Attribute;
}

// Codes 0 and 255 count as blank like the space, but a background other than black makes even a
// blank cell count.
bool RowHoldsAnything(const TextScreen& screen, int row, int columns) {
  for (int column = 1; column <= columns; ++column) {
    const Cell& cell = screen[CellIndex(row, column)];
    const bool blank = cell.Character == ' ' || cell.Character == 0 || cell.Character == 255;
    if (!blank || (cell.Attribute & 0x70) != 0) return true;
  }
  return false;
}

}  // namespace

void ScreenPainter::Attach(int descriptor, TerminalSize size) {
  descriptor_ = descriptor;
  Resize(size);
}

// The old frame_ can stay, since PaintCell ignores it while painted_ is false.
void ScreenPainter::Resize(TerminalSize size) {
  size_ = size;
  painted_ = false;
}

// There is no bounds check: Capacity must cover the longest paint, so a longer cell sequence needs
// a larger MaxCellBytes.
void ScreenPainter::Append(const char* text, std::size_t length) {
  std::memcpy(out_.data() + length_, text, length);
  length_ += length;
}

void ScreenPainter::AppendText(const char* text) { Append(text, std::strlen(text)); }

void ScreenPainter::AppendNumber(int number) {
  // Digits come out last first and are then copied in reverse. The loop runs at least once, so 0
  // gives one digit.
  char digits[4];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number > 0 && count < sizeof digits);
  while (count > 0) out_[length_++] = digits[--count];
}

void ScreenPainter::MoveTo(int row, int column) {
  AppendText("\x1b[");
  AppendNumber(row);
  AppendText(";");
  AppendNumber(column);
  AppendText("H");
  at_ = {row, column};
}

// The leading 0 clears blink left from the cell before. Attribute 0x8F, blinking bright white on
// black, becomes ESC[0;5;97;40m.
void ScreenPainter::SelectColour(std::uint8_t attribute) {
  const int foreground = attribute & 0x0F;
  AppendText((attribute & 0x80) != 0 ? "\x1b[0;5;" : "\x1b[0;");
  AppendNumber((foreground >= 8 ? 90 : 30) + ColourMap[static_cast<std::size_t>(foreground & 7)]);
  AppendText(";");
  AppendNumber(40 + ColourMap[static_cast<std::size_t>((attribute >> 4) & 7)]);
  AppendText("m");
  colour_ = attribute;
}

void ScreenPainter::AppendGlyph(std::uint8_t character) {
  // A cell never written holds 0, shown blank rather than as its picture.
  auto* out = reinterpret_cast<std::uint8_t*>(out_.data() + length_);
  length_ += Cp437ToUtf8(character == 0 ? ' ' : character, out);
}

// Neighbouring changed cells of one colour share a single move and colour change, because at_
// advances with each glyph. Position 0,0 matches no cell and so forces a move.
bool ScreenPainter::PaintCell(int row, int column, const Cell& cell) {
  Cell& shown = frame_[CellIndex(row, column)];
  if (painted_ && SameCell(shown, cell)) return false;
  if (at_.Row != row || at_.Column != column) MoveTo(row, column);
  if (colour_ != cell.Attribute) SelectColour(cell.Attribute);
  AppendGlyph(cell.Character);
  // After the terminal's last column terminals differ on where the cursor is.
  at_ = column < size_.Columns ? LocalPosition{row, column + 1} : LocalPosition{0, 0};
  shown = cell;
  return true;
}

void ScreenPainter::PaintTooSmall() {
  AppendText(StartOver);
  // The message is cut to the terminal's width: 20 columns get its first 20 characters.
  Append(TooSmallText.data(), std::min(TooSmallText.size(), static_cast<std::size_t>(size_.Columns)));
}

bool ScreenPainter::Paint(const TextScreen& screen, LocalPosition cursor, bool bell, bool statusBar) {
  length_ = 0;
  // Nothing is assumed from the last paint, so the first cell sent brings its own move and colour.
  at_ = {0, 0};
  colour_ = -1;
  view_ = ViewOn(size_, statusBar);
  if (view_.TooSmall) {
    // Nothing more until the terminal is resized, bells included.
    if (!painted_) PaintTooSmall();
    painted_ = true;
    return Flush();
  }
  if (!painted_) AppendText(StartOver);
  // Hiding the cursor is queued before it is known whether a cell changed; going back to this mark
  // takes it out again.
  const std::size_t start = length_;
  AppendText("\x1b[?25l");
  bool changed = false;
  for (int row = 1; row <= view_.Rows; ++row) {
    // frame_ goes by terminal row, so when the status bar appears and rows map differently, the
    // comparison still finds what to redraw.
    const int screenRow = ScreenRowAt(view_, row);
    for (int column = 1; column <= view_.Columns; ++column) {
      changed |= PaintCell(row, column, screen[CellIndex(screenRow, column)]);
    }
  }
  if (!changed) length_ = start;  // the cursor stays shown
  const LocalPosition place = CursorOn(view_, cursor);
  const bool moved = !painted_ || place.Row != placed_.Row || place.Column != placed_.Column;
  // Painting cells leaves the cursor elsewhere, so it is placed again even if the local cursor
  // stood still.
  if (changed || moved) MoveTo(place.Row, place.Column);
  if (changed) AppendText("\x1b[?25h");
  if (bell) AppendText("\a");
  painted_ = true;
  placed_ = place;
  return Flush();
}

int ScreenPainter::LastRowShowing(const TextScreen& screen) const {
  // The message takes up row 1.
  if (view_.TooSmall) return 1;
  for (int row = view_.Rows; row >= 1; --row) {
    if (RowHoldsAnything(screen, ScreenRowAt(view_, row), view_.Columns)) return row;
  }
  return 0;
}

bool ScreenPainter::Leave(const TextScreen& screen) {
  const int below = LastRowShowing(screen) + 1;
  length_ = 0;
  AppendText("\x1b[0m\x1b[?7h\x1b[?25h");
  // When the last terminal row is in use, no free line is below it; the line feed there scrolls
  // one up.
  if (below > size_.Rows) {
    MoveTo(size_.Rows, 1);
    AppendText("\r\n");
  } else {
    MoveTo(below, 1);
  }
  painted_ = false;
  return Flush();
}

bool ScreenPainter::Flush() {
  const char* next = out_.data();
  std::size_t left = length_;
  length_ = 0;
  // A short write goes on from where it stopped.
  while (left > 0) {
    ++writeCalls_;
    const ssize_t written = Retried([&] { return write(descriptor_, next, left); });
    if (written < 0) return false;
    next += written;
    left -= static_cast<std::size_t>(written);
  }
  return true;
}
