#pragma once

// Shows the text screen on a Unicode terminal (xterm, tmux, the Linux
// console): code page 437 as Unicode, the sixteen PC colours as ANSI colours
// (bright ones as 90-97), blink as blink. Only the cells that differ from the
// frame last painted are sent, all of one paint in a single write.

#include <array>
#include <cstddef>
#include <cstdint>

#include "localscreen/local_console.h"
#include "localscreen/video_memory.h"
#include "platform/cp437.h"

class ScreenPainter {
 public:
  // Starts over on a terminal whose contents are unknown: the next paint is a full one.
  void Attach(int descriptor);

  // Sends what changed and places the terminal's cursor at the local cursor;
  // writes nothing at all when neither changed and no bell is due. False when
  // the terminal refused the output.
  bool Paint(const TextScreen& screen, LocalPosition cursor, bool bell);

  // Hands the terminal back for ordinary output: colours reset, cursor shown,
  // line wrap on, the cursor at the start of the line below the last row
  // that holds anything.
  bool Leave(const TextScreen& screen);

  std::size_t WriteCalls() const { return writeCalls_; }

 private:
  // A cursor move, a colour change and a character at most.
  static constexpr std::size_t MaxCellBytes = 8 + 12 + MaxUtf8Bytes;
  static constexpr std::size_t Capacity = ScreenColumns * ScreenRows * MaxCellBytes + 128;

  void Append(const char* text, std::size_t length);
  void AppendText(const char* text);
  void AppendNumber(int number);
  void MoveTo(int row, int column);
  void SelectColour(std::uint8_t attribute);
  void AppendGlyph(std::uint8_t character);
  bool PaintCell(int row, int column, const Cell& cell);
  bool Flush();

  int descriptor_ = -1;
  bool painted_ = false;  // frame_ is what the terminal shows
  TextScreen frame_{};
  LocalPosition placed_{};  // where the last paint left the cursor
  // What the terminal is in while a paint runs; row 0 and colour -1 are unknown.
  LocalPosition at_{0, 0};
  int colour_ = -1;
  std::array<char, Capacity> out_{};
  std::size_t length_ = 0;
  std::size_t writeCalls_ = 0;
};
