#pragma once

// The PC's colour text screen, kept in memory: 25 rows of 80 cells, each a
// code page 437 character and its attribute byte, row after row.

#include <array>
#include <cstdint>

struct Cell {
  std::uint8_t Character = ' ';
  std::uint8_t Attribute = 0x07;
};

constexpr int ScreenColumns = 80;
constexpr int ScreenRows = 25;

using TextScreen = std::array<Cell, ScreenColumns * ScreenRows>;

// What the colour adapter's memory would hold; the local screen's renderer
// shows it, and the door writes it through the session's VideoBuffer.
extern TextScreen ColourTextScreen;
