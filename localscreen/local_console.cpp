/*
 * Bytes go one at a time through Feed, a three-state parser that draws text into ColourTextScreen
 * or collects an escape sequence's numbers and performs it at its final byte. The parser state,
 * cursor and colours live in the one console object. Nothing here writes to a terminal: the screen
 * array is the result. Each cursor change leaves it on the screen, and the cell writes depend on
 * that.
 */
#include "localscreen/local_console.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "localscreen/sequence_parameters.h"
#include "localscreen/video_memory.h"
#include "platform/colour_map.h"

namespace {

constexpr std::uint8_t LightGrey = 0x07;
constexpr std::uint8_t EscapeByte = 27;

enum class Parse { Text, Escape, Sequence };

struct Console {
  LocalPosition Cursor;
  std::uint8_t Attribute = LightGrey;
  std::uint8_t TextAttribute = LightGrey;
  bool Bell = false;

  Parse State = Parse::Text;
  SequenceParameters<8> Parameters;
  bool Ignored = false;  // private or too many parameters: not the driver's
};

Console console;

// Row and column are 1-based and not range-checked: row 2, column 1 is index 80.
Cell& CellAt(int row, int column) {
  return ColourTextScreen[static_cast<std::size_t>((row - 1) * ScreenColumns + (column - 1))];
}

void FillRow(int row, int fromColumn, std::uint8_t attribute) {
  for (int column = fromColumn; column <= ScreenColumns; ++column) CellAt(row, column) = {' ', attribute};
}

// Rows 2 to 25 move up one; the copy runs forward, so the overlap is harmless. The new bottom row
// takes the driver's current colour.
void ScrollScreenUp() {
  std::copy(ColourTextScreen.begin() + ScreenColumns, ColourTextScreen.end(), ColourTextScreen.begin());
  FillRow(ScreenRows, 1, console.Attribute);
}

// The column is kept, so text returns to the left edge only with a CR.
void LineFeed() {
  if (console.Cursor.Row < ScreenRows) {
    ++console.Cursor.Row;
  } else {
    ScrollScreenUp();
  }
}

// The wrap happens at once, not at the next glyph: a character in row 25, column 80 scrolls the
// screen and leaves the cursor at row 25, column 1.
void PutGlyph(std::uint8_t character) {
  CellAt(console.Cursor.Row, console.Cursor.Column) = {character, console.Attribute};
  if (++console.Cursor.Column > ScreenColumns) {
    console.Cursor.Column = 1;
    LineFeed();
  }
}

void ClearScreenAndHome() {
  for (int row = 1; row <= ScreenRows; ++row) FillRow(row, 1, console.Attribute);
  console.Cursor = {};
}

// DOS expands a tab with blanks to the next multiple of eight columns.
void Tab() {
  // The test comes after the blank, so a tab on a stop still advances: column 1 goes to 9, column
  // 9 to 17. From columns 73 to 80 the blanks wrap and stop at column 1.
  do {
    PutGlyph(' ');
  } while ((console.Cursor.Column - 1) % 8 != 0);
}

void Text(std::uint8_t character) {
  switch (character) {
    case 7: console.Bell = true; return;
    case 8:
      if (console.Cursor.Column > 1) --console.Cursor.Column;
      return;
    case 9: Tab(); return;
    case 10: LineFeed(); return;
    case 12: ClearScreenAndHome(); return;
    case 13: console.Cursor.Column = 1; return;
    case EscapeByte: console.State = Parse::Escape; return;
    default: PutGlyph(character);
  }
}

// The PC colour of an ANSI colour number; the mapping is its own inverse.
std::uint8_t PcColour(int ansi) { return ColourMap[static_cast<std::size_t>(ansi)]; }

// Each number changes its own bits and leaves the rest, so the numbers of one sequence add up from
// left to right: on 0x07, 1 gives 0x0F and then 5 gives 0x8F. Only 0 takes bright and blink away
// again.
void SelectGraphicRendition(int parameter) {
  std::uint8_t& attribute = console.Attribute;
  if (parameter == 0) {
    attribute = LightGrey;
  } else if (parameter == 1) {
    attribute |= 0x08;
  } else if (parameter == 5) {
    attribute |= 0x80;
  } else if (parameter >= 30 && parameter <= 37) {
    attribute = static_cast<std::uint8_t>((attribute & 0xF8) | PcColour(parameter - 30));
  } else if (parameter >= 40 && parameter <= 47) {
    attribute = static_cast<std::uint8_t>((attribute & 0x8F) | (PcColour(parameter - 40) << 4));
  }
}

int Parameter(std::size_t index) { return console.Parameters[index]; }

void Perform(std::uint8_t final) {
  switch (final) {
    case 'm':
      // ESC[m without numbers must still reset the colour, so the loop runs at least once and
      // reads the missing number as 0.
      for (std::size_t index = 0; index < std::max<std::size_t>(console.Parameters.Count(), 1); ++index) {
        SelectGraphicRendition(Parameter(index));
      }
      return;
    case 'H':
    case 'f':
      // Clamping turns a missing number, read as 0, into 1: ESC[H goes home, and ESC[99;5H to row
      // 25, column 5.
      console.Cursor = {std::clamp(Parameter(0), 1, ScreenRows), std::clamp(Parameter(1), 1, ScreenColumns)};
      return;
    case 'J':
      if (Parameter(0) == 2) ClearScreenAndHome();
      return;
    case 'K':
      if (Parameter(0) == 0) FillRow(console.Cursor.Row, console.Cursor.Column, console.Attribute);
      return;
    default: return;  // a sequence the driver does not know is swallowed
  }
}

void BeginSequence() {
  console.State = Parse::Sequence;
  console.Parameters.Clear();
  console.Ignored = false;
}

// Digits and ';' lie within 0x20 to 0x3F, so they must be tested before that range. An ignored
// sequence is still read to its final byte, or its tail would appear as text.
void SequenceByte(std::uint8_t character) {
  if (character >= '0' && character <= '9') {
    console.Parameters.Digit(character);
  } else if (character == ';') {
    if (!console.Parameters.Separator()) console.Ignored = true;
  } else if (character >= 0x20 && character <= 0x3F) {
    console.Ignored = true;  // private markers and intermediates
  } else if (character >= 0x40 && character <= 0x7E) {
    console.State = Parse::Text;
    if (!console.Ignored) Perform(character);
  } else {
    // A control or a high byte cuts the sequence short; it counts as text.
    console.State = Parse::Text;
    // A CR inside a sequence, for example, drops the sequence unperformed and then moves the
    // cursor to column 1.
    Text(character);
  }
}

void Feed(std::uint8_t character) {
  switch (console.State) {
    case Parse::Text: Text(character); return;
    // A second ESC keeps this state, so ESC ESC [ still begins a sequence.
    case Parse::Escape:
      if (character == '[') {
        BeginSequence();
      } else if (character != EscapeByte) {
        console.State = Parse::Text;  // the driver drops an ESC that starts no sequence
        Text(character);
      }
      return;
    case Parse::Sequence:
      // An ESC abandons the unfinished sequence and may start a new one.
      if (character == EscapeByte) {
        console.State = Parse::Escape;
      } else {
        SequenceByte(character);
      }
      return;
  }
}

bool OnScreen(int row, int column) { return row >= 1 && row <= ScreenRows && column >= 1 && column <= ScreenColumns; }

}  // namespace

void LocalConsoleWrite(std::string_view bytes) {
  for (const char character : bytes) Feed(static_cast<std::uint8_t>(character));
}

LocalPosition LocalCursor() { return console.Cursor; }

void SetLocalCursor(Row row, Column column) {
  if (OnScreen(row.Value, column.Value)) console.Cursor = {row.Value, column.Value};
}

std::uint8_t LocalConsoleAttribute() { return console.Attribute; }

std::uint8_t LocalTextAttribute() { return console.TextAttribute; }

void SetLocalTextAttribute(std::uint8_t attribute) { console.TextAttribute = attribute; }

void ClearLocalRows(Row first, Row last) {
  // Limits off the screen are cut to it, 0..30 becoming 1..25; a first row beyond the last clears
  // nothing.
  for (int row = std::max(first.Value, 1); row <= std::min(last.Value, ScreenRows); ++row) {
    FillRow(row, 1, console.TextAttribute);
  }
}

bool TakeLocalBell() { return std::exchange(console.Bell, false); }

void ResetLocalConsole() { console = Console{}; }
