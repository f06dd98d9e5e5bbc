#pragma once

// Reading the local screen's cells back in tests, by 1-based row and column.

#include <cstddef>
#include <string>

#include "localscreen/video_memory.h"

inline const Cell& ScreenCell(int row, int column) {
  return ColourTextScreen[static_cast<std::size_t>((row - 1) * ScreenColumns + column - 1)];
}

// Columns first..last of a row, as the characters stand (code page 437).
inline std::string ScreenRow(int row, int first = 1, int last = ScreenColumns) {
  std::string text;
  for (int column = first; column <= last; ++column) text += static_cast<char>(ScreenCell(row, column).Character);
  return text;
}

// The whole row without its trailing blanks.
inline std::string TrimmedScreenRow(int row) {
  std::string text = ScreenRow(row);
  return text.erase(text.find_last_not_of(' ') + 1);
}
