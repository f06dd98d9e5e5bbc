#pragma once

// Shows the text screen on a Unicode terminal (xterm, tmux, the Linux
// console): code page 437 as Unicode, the sixteen PC colours as ANSI colours
// (bright ones as 90-97), blink as blink, laid out for the terminal's size
// (localscreen/terminal_view.h). Only the cells that differ from the frame
// last painted are sent, all of one paint in a single write.

#include <array>
#include <cstddef>
#include <cstdint>

#include "localscreen/local_console.h"
#include "localscreen/terminal_view.h"
#include "localscreen/video_memory.h"
#include "platform/cp437.h"

class ScreenPainter {
 public:
  // Starts over on a terminal whose contents are unknown: the next paint is a full one.
  void Attach(int descriptor, TerminalSize size = {});
  // The terminal has another size: the next paint clears it and draws it all.
  void Resize(TerminalSize size);

  // Sends what changed and places the terminal's cursor at the local cursor;
  // writes nothing at all when neither changed and no bell is due. With
  // statusBar, rows 24 and 25 are the status bar's. On a terminal too small
  // to be of use only a line saying what it needs is written, once. False
  // when the terminal refused the output.
  bool Paint(const TextScreen& screen, LocalPosition cursor, bool bell, bool statusBar = false);

  // Hands the terminal back for ordinary output: colours reset, cursor shown,
  // line wrap on, the cursor at the start of the line below the last row
  // shown that holds anything.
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
  void PaintTooSmall();
  int LastRowShowing(const TextScreen& screen) const;
  bool Flush();

  int descriptor_ = -1;
  TerminalSize size_{};
  TerminalView view_{};     // of the last paint
  bool painted_ = false;    // frame_ is what the terminal shows
  TextScreen frame_{};      // by terminal rows and columns
  LocalPosition placed_{};  // where the last paint left the cursor
  // What the terminal is in while a paint runs; row 0 and colour -1 are unknown.
  LocalPosition at_{0, 0};
  int colour_ = -1;
  std::array<char, Capacity> out_{};
  std::size_t length_ = 0;
  std::size_t writeCalls_ = 0;
};
