/*
 * Text for the caller passes through EmitText, which sends each character down the line and
 * repeats it on the local screen when Snoop is on; a local session uses the local screen alone.
 * The Current colour fields of Session record the caller's colour, so EmitText sends a colour
 * sequence only on a change. With the status line on, KeepAboveStatusLine runs after each finished
 * line to keep local text out of the status rows. EmitText also runs TimerTick, which may end the
 * session, so control need not return.
 */
#include "terminal/output.h"

#include "localscreen/local_console.h"
#include "platform/colour_map.h"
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
// The rows below this one belong to the status line; clearing and scrolling stop here while it is
// on.
constexpr Row LastTextRow{23};

bool Ansi() { return Session.GraphicsMode == 1; }

void ShowLocally(char character) { LocalConsoleWrite(std::string_view(&character, 1)); }

// FossilSend returns at once in a local session, so calling this needs no LocalMode test.
void SendToCaller(char character) { FossilSend(static_cast<std::uint8_t>(character)); }

// xterm-like terminals read FF as a line feed and leave the cursor where it
// was on ESC[2J; these follow every clear of an ANSI caller's screen, so that
// such a terminal clears and homes too and an ANSI-BBS terminal sees no change.
constexpr std::string_view XtermClearAfterFormFeed = "\x1b[H\x1b[2J";
constexpr std::string_view XtermHomeAfterClear = "\x1b[H";

// Bypasses EmitText, so the sequence never shows on the local screen and the colour record stays
// as it is.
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

// Foreground 12 is bright: the map is read at 12 - 8 = 4 and the intensity digit is 1. Steady text
// then gets ESC[0;1;3x;4ym and blinking text ESC[1;5;3x;4ym, where x and y are the mapped digits.
// Both forms are 12 characters long and fit the 16.
PString<16> ColourSequence(Background background, Foreground foreground, Blink blink) {
  const bool bright = foreground.Value > 7;
  const char brightDigit = bright ? '1' : '0';
  // Callers pass the PC's sixteen colours; the mask keeps any other value on the map.
  const auto ansiForeground =
      static_cast<char>('0' + ColourMap[(bright ? foreground.Value - 8 : foreground.Value) & 7]);
  const auto ansiBackground = static_cast<char>('0' + ColourMap[background.Value & 7]);
  PString<16> sequence;
  sequence.Append(Escape);
  sequence.Append('[');
  if (blink == Blinking) {
    sequence.Append(brightDigit);
    sequence.Append(";5");
  } else {
    // The leading 0 resets the attributes; without it an earlier blink would carry on into steady
    // text.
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

bool IsCurrentColour(Background background, Foreground foreground, Blink blink) {
  return background == Session.CurrentBackground && foreground == Session.CurrentForeground &&
         blink == Session.CurrentBlink;
}

}  // namespace

void SendLine(Background background, Foreground foreground, Blink blink, const Text255& text) {
  EmitText(text, CrLf, background, foreground, blink);
  if (Session.StatusLineOn) KeepAboveStatusLine();
}

void SendText(Background background, Foreground foreground, Blink blink, const Text255& text) {
  EmitText(text, NoCrLf, background, foreground, blink);
}

void EmitText(const Text255& text, const LineEndMode& lineEnd, Background background, Foreground foreground,
              Blink blink) {
  const Text255 line = lineEnd == CrLf ? WithLineEnd(text) : text;
  TimerTick();
  if (!IsCurrentColour(background, foreground, blink)) {
    // The colour is recorded in plain-text mode too, although SetColour then sends nothing.
    Session.CurrentBackground = background;
    Session.CurrentForeground = foreground;
    Session.CurrentBlink = blink;
    TimerTick();
    SetColour(background, foreground, blink);
  }
  for (const char character : line.View()) {
    // A local session shows its text even with Snoop off, and its bells as well.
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

void LocalLine(Background background, Foreground foreground, Blink blink, const Text255& text) {
  const Background callerBackground = Session.CurrentBackground;
  const Foreground callerForeground = Session.CurrentForeground;
  const Blink callerBlink = Session.CurrentBlink;
  SetColour(background, foreground, blink);
  ShowLocallyOnly(WithLineEnd(text));
  // SetColour sends to the caller as well as to the local console, so the caller's terminal has
  // also changed colour and must be put back. The Current fields were never altered, so the next
  // EmitText still compares with the right colour.
  SetColour(callerBackground, callerForeground, callerBlink);
  if (Session.StatusLineOn) KeepAboveStatusLine();
}

void SetColour(Background background, Foreground foreground, Blink blink) {
  if (!Ansi()) return;
  const PString<16> sequence = ColourSequence(background, foreground, blink);
  for (const char character : sequence.View()) {
    SendToCaller(character);
    // This ignores Snoop because LocalLine shows its text whatever Snoop says and needs its colour
    // on the local console.
    ShowLocally(character);
  }
}

void NewLine() {
  if (!Session.LocalMode) {
    SendToCaller('\r');
    SendToCaller('\n');
  }
  // In a local session the line end must show even with Snoop off, since the screen is the only
  // output.
  if (Session.Snoop || Session.LocalMode) ShowLocallyOnly("\r\n");
  if (Session.StatusLineOn) KeepAboveStatusLine();
}

void ClearScreen() {
  SetLocalTextAttribute(LightGreyOnBlack);
  if (Session.StatusLineOn) {
    // The status rows stay, so the caller's screen is cleared by FF whatever its graphics.
    SendToCaller(FormFeed);
    if (Ansi()) SendToCallerOnly(XtermClearAfterFormFeed);
    // With Snoop off the old local text stays, but the cursor still goes to the top left.
    if (Session.Snoop) ClearLocalRows(Row{1}, LastTextRow);
    SetLocalCursor(Row{1}, Column{1});
    return;
  }
  if (Ansi()) {
    // Through SendText, white on black becomes the current colour and is set before the clear. The
    // local console gets the same sequence in a local session or with Snoop on.
    SendText(OnBlack, White, Steady, "\x1b[2J");
    SendToCallerOnly(XtermHomeAfterClear);
    return;
  }
  // Unlike the branch with the status line, this clears the local screen in full, even with Snoop
  // off.
  ClearLocalRows(Row{1}, Row{ScreenRows});
  SetLocalCursor(Row{1}, Column{1});
  SendToCaller(FormFeed);
}

void GotoRowCol(Row row, Column column) {
  // Byte-wide, as the toolkit took them.
  const auto y = static_cast<std::uint8_t>(row.Value);
  const auto x = static_cast<std::uint8_t>(column.Value);
  // A position beyond the screen's size, or a session without ANSI, sends nothing and leaves the
  // cursor alone.
  if (y > ScreenRows || x > ScreenColumns || !Ansi()) return;
  // Row 5, column 40 gives ESC[5;40H: the row goes first.
  Text255 sequence("\x1b[");
  sequence.Append(LongToText(y));
  sequence.Append(';');
  sequence.Append(LongToText(x));
  sequence.Append('H');
  // Passing the current colours makes EmitText find no change, so only the cursor sequence goes
  // out.
  SendText(Session.CurrentBackground, Session.CurrentForeground, Session.CurrentBlink, sequence);
}

void KeepAboveStatusLine() {
  const LocalPosition cursor = LocalCursor();
  if (cursor.Row <= LastTextRow.Value) return;
  // Only rows 1 to 23 scroll, so the status rows stay untouched. A cursor on row 24 then returns
  // to row 23 in the same column, on the row just blanked.
  ScrollBlock(ScrollUp, Column{1}, Row{1}, Column{ScreenColumns}, LastTextRow);
  SetLocalCursor(LastTextRow, Column{cursor.Column});
}
