#pragma once

// Case in ASCII only: the PC's letters above 127 and every other byte stay as
// they are, whatever the locale.

#include <string_view>

constexpr bool IsAsciiSmall(char character) { return character >= 'a' && character <= 'z'; }
constexpr bool IsAsciiCapital(char character) { return character >= 'A' && character <= 'Z'; }

constexpr char AsciiCapital(char character) {
  return IsAsciiSmall(character) ? static_cast<char>(character - 'a' + 'A') : character;
}

constexpr char AsciiSmall(char character) {
  return IsAsciiCapital(character) ? static_cast<char>(character - 'A' + 'a') : character;
}

constexpr bool SameIgnoringAsciiCase(std::string_view left, std::string_view right) {
  if (left.size() != right.size()) return false;
  for (std::size_t index = 0; index < left.size(); ++index) {
    if (AsciiCapital(left[index]) != AsciiCapital(right[index])) return false;
  }
  return true;
}
