#include "localscreen/local_terminal.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "localscreen/local_console.h"
#include "localscreen/screen_painter.h"
#include "platform/caller_line.h"
#include "platform/console.h"
#include "platform/release.h"
#include "platform/runtime.h"
#include "platform/terminal_modes.h"

namespace {

// The sysop's terminal for the run: keys as they are typed, no echo; Ctrl-C
// still breaks the run as it did on the PC, and the door is never suspended.
void MakeKeysRaw(termios& raw) {
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  raw.c_cc[VSUSP] = _POSIX_VDISABLE;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
}

bool taken = false;
bool takenWithLine = false;  // whether the caller's line was known when taken
bool handedBack = false;
int screenDescriptor = -1;
int keysDescriptor = -1;
bool keysOpenedHere = false;
TerminalModes screenTerminal;
TerminalModes keysTerminal;
ScreenPainter painter;
bool (*statusBarShown)() = nullptr;

bool IsOpen(int descriptor) { return fcntl(descriptor, F_GETFD) != -1; }

// The console's terminal for reading: standard input when it is that
// terminal, otherwise the terminal opened again by name.
int KeysOfTerminal(int terminal) {
  if (isatty(STDIN_FILENO) && SameFile(STDIN_FILENO, terminal)) return STDIN_FILENO;
  if (const char* name = ttyname(terminal)) {
    const int opened = open(name, O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (opened >= 0) {
      keysOpenedHere = true;
      return opened;
    }
  }
  return terminal;
}

// A terminal that does not know its size (a pseudo-terminal nobody sized)
// is taken for the PC's.
TerminalSize SizeOf(int terminal) {
  winsize size{};
  if (ioctl(terminal, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return {};
  return {size.ws_col, size.ws_row};
}

// After a resize the whole screen is drawn afresh for the new size.
bool PaintOnTerminal() {
  if (TakeTerminalResize()) painter.Resize(SizeOf(screenDescriptor));
  const bool statusBar = statusBarShown != nullptr && statusBarShown();
  return painter.Paint(ColourTextScreen, LocalCursor(), TakeLocalBell(), statusBar);
}

void CloseKeys() {
  if (keysOpenedHere) close(keysDescriptor);
  keysOpenedHere = false;
  keysDescriptor = -1;
}

// Gives the terminal up without a word, as when it turns out to be the line.
void Drop() {
  screenTerminal.Restore();
  keysTerminal.Restore();
  CloseKeys();
  screenDescriptor = -1;
  taken = false;
}

void HandBack() {
  if (screenDescriptor >= 0) {
    PaintOnTerminal();
    painter.Leave(ColourTextScreen);
  }
  Drop();
  handedBack = true;
}

void Take() {
  // Taken before the line was known: look again now that it is.
  if (taken && takenWithLine != CallerLineBound()) Drop();
  if (taken || handedBack) return;
  taken = true;
  takenWithLine = CallerLineBound();
  const int console = ConsoleDescriptor();
  if (isatty(console) && !IsCallerLine(console)) {
    screenDescriptor = console;
    painter.Attach(console, SizeOf(console));
    screenTerminal.Change(console, MakeKeysRaw);
  }
  if (!CallerLineBound() && IsOpen(STDIN_FILENO)) {
    keysDescriptor = STDIN_FILENO;
  } else if (screenDescriptor >= 0) {
    keysDescriptor = KeysOfTerminal(screenDescriptor);
  }
  if (keysDescriptor >= 0 && isatty(keysDescriptor) && !SameFile(keysDescriptor, screenDescriptor)) {
    keysTerminal.Change(keysDescriptor, MakeKeysRaw);
  }
  AtRelease(HandBack);
}

}  // namespace

void ShowConsoleOnLocalScreen() { MirrorConsole({LocalConsoleWrite, LocalScreenShown}); }

void KeepStatusBarAtTheBottomWhile(bool (*shown)()) { statusBarShown = shown; }

void RefreshLocalScreen() {
  Take();
  if (screenDescriptor < 0) return;
  // A terminal that refuses output is gone; the run goes on without it.
  if (!PaintOnTerminal()) {
    screenTerminal.Restore();
    screenDescriptor = -1;
  }
}

bool LocalScreenShown() { return screenDescriptor >= 0; }

int LocalKeysDescriptor() {
  Take();
  return keysDescriptor;
}

void EndLocalKeys() { CloseKeys(); }
