#include "terminal/output.h"

#include "localscreen/local_console.h"
#include "screen/blocks.h"
#include "session/session.h"
#include "session/text_ops.h"
#include "terminal/fossil_port.h"
#include "terminal/input.h"

namespace {

constexpr char Bell = 7;
constexpr char FormFeed = 12;
constexpr char Escape = 27;
constexpr std::uint8_t LightGreyOnBlack = 0x07;
constexpr int LastTextRow = 23;

bool Ansi() { return Session.GraphicsMode == 1; }

void ShowLocally(char character) { LocalConsoleWrite(std::string_view(&character, 1)); }

void SendToCaller(char character) { FossilSend(static_cast<std::uint8_t>(character)); }

// xterm-like terminals read FF as a line feed and leave the cursor where it
// was on ESC[2J; these follow every clear of an ANSI caller's screen, so that
// such a terminal clears and homes too and an ANSI-BBS terminal sees no change.
constexpr std::string_view XtermClearAfterFormFeed = "\x1b[H\x1b[2J";
constexpr std::string_view XtermHomeAfterClear = "\x1b[H";

void SendToCallerOnly(std::string_view sequence) {
  for (const char character : sequence) SendToCaller(character);
}

// The line end goes inside the text's 255 characters.
Text255 WithLineEnd(const Text255& text) {
  Text255 line = text;
  line.Append("\r\n");
  return line;
}

void ShowLocallyOnly(const Text255& text) {
  for (const char character : text.View()) ShowLocally(character);
}

PString<16> ColourSequence(std::uint8_t background, std::uint8_t foreground, std::uint8_t blink) {
  const bool bright = foreground > 7;
  const char brightDigit = bright ? '1' : '0';
  // Callers pass the PC's sixteen colours; the mask keeps any other value on the map.
  const auto ansiForeground = static_cast<char>('0' + ColourMap[(bright ? foreground - 8 : foreground) & 7]);
  const auto ansiBackground = static_cast<char>('0' + ColourMap[background & 7]);
  PString<16> sequence;
  sequence.Append(Escape);
  sequence.Append('[');
  if (blink == 1) {
    sequence.Append(brightDigit);
    sequence.Append(";5");
  } else {
    sequence.Append("0;");
    sequence.Append(brightDigit);
  }
  sequence.Append(";3");
  sequence.Append(ansiForeground);
  sequence.Append(";4");
  sequence.Append(ansiBackground);
  sequence.Append('m');
  return sequence;
}

bool IsCurrentColour(std::uint8_t background, std::uint8_t foreground, std::uint8_t blink) {
  return background == Session.CurrentBackground && foreground == Session.CurrentForeground &&
         blink == Session.CurrentBlink;
}

}  // namespace

void SendLine(std::uint8_t background, std::uint8_t foreground, std::uint8_t blink, const Text255& text) {
  EmitText(text, CrLf, background, foreground, blink);
  if (Session.StatusLineOn) KeepAboveStatusLine();
}

void SendText(std::uint8_t background, std::uint8_t foreground, std::uint8_t blink, const Text255& text) {
  EmitText(text, NoCrLf, background, foreground, blink);
}

void EmitText(const Text255& text, const LineEndMode& lineEnd, std::uint8_t background, std::uint8_t foreground,
              std::uint8_t blink) {
  const Text255 line = lineEnd == CrLf ? WithLineEnd(text) : text;
  TimerTick();
  if (!IsCurrentColour(background, foreground, blink)) {
    Session.CurrentBackground = background;
    Session.CurrentForeground = foreground;
    Session.CurrentBlink = blink;
    TimerTick();
    SetColour(background, foreground, blink);
  }
  for (const char character : line.View()) {
    if (Session.LocalMode) {
      ShowLocally(character);
      continue;
    }
    SendToCaller(character);
    // The sysop hears no bell for the caller's screen.
    if (Session.Snoop && character != Bell) ShowLocally(character);
  }
  TimerTick();
}

void LocalLine(std::uint8_t background, std::uint8_t foreground, std::uint8_t blink, const Text255& text) {
  const std::uint8_t callerBackground = Session.CurrentBackground;
  const std::uint8_t callerForeground = Session.CurrentForeground;
  const std::uint8_t callerBlink = Session.CurrentBlink;
  SetColour(background, foreground, blink);
  ShowLocallyOnly(WithLineEnd(text));
  SetColour(callerBackground, callerForeground, callerBlink);
  if (Session.StatusLineOn) KeepAboveStatusLine();
}

void SetColour(std::uint8_t background, std::uint8_t foreground, std::uint8_t blink) {
  if (!Ansi()) return;
  const PString<16> sequence = ColourSequence(background, foreground, blink);
  for (const char character : sequence.View()) {
    SendToCaller(character);
    ShowLocally(character);
  }
}

void NewLine() {
  if (!Session.LocalMode) {
    SendToCaller('\r');
    SendToCaller('\n');
  }
  if (Session.Snoop || Session.LocalMode) ShowLocallyOnly("\r\n");
  if (Session.StatusLineOn) KeepAboveStatusLine();
}

void ClearScreen() {
  SetLocalTextAttribute(LightGreyOnBlack);
  if (Session.StatusLineOn) {
    // The status rows stay, so the caller's screen is cleared by FF whatever its graphics.
    SendToCaller(FormFeed);
    if (Ansi()) SendToCallerOnly(XtermClearAfterFormFeed);
    if (Session.Snoop) ClearLocalRows(1, LastTextRow);
    SetLocalCursor(1, 1);
    return;
  }
  if (Ansi()) {
    SendText(0, 15, 0, "\x1b[2J");
    SendToCallerOnly(XtermHomeAfterClear);
    return;
  }
  ClearLocalRows(1, 25);
  SetLocalCursor(1, 1);
  SendToCaller(FormFeed);
}

void GotoRowCol(std::uint8_t row, std::uint8_t column) {
  if (row > 25 || column > 80 || !Ansi()) return;
  Text255 sequence("\x1b[");
  sequence.Append(LongToText(row));
  sequence.Append(';');
  sequence.Append(LongToText(column));
  sequence.Append('H');
  SendText(Session.CurrentBackground, Session.CurrentForeground, Session.CurrentBlink, sequence);
}

void KeepAboveStatusLine() {
  const LocalPosition cursor = LocalCursor();
  if (cursor.Row <= LastTextRow) return;
  ScrollBlock(ScrollUp, 1, 1, 80, LastTextRow);
  SetLocalCursor(LastTextRow, cursor.Column);
}
