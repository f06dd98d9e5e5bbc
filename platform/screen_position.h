#pragma once

// A place on the PC's text screen: 1-based column (1-80) and row (1-25).
// Column and row are types of their own, so that a call with the two swapped
// does not compile; a value off the screen stays what it is, for the
// operation that takes it to refuse or clip.

struct Column {
  constexpr explicit Column(int value) : Value(value) {}
  friend constexpr bool operator==(Column, Column) = default;
  int Value;
};

struct Row {
  constexpr explicit Row(int value) : Value(value) {}
  friend constexpr bool operator==(Row, Row) = default;
  int Value;
};
