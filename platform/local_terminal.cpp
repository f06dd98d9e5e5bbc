#include "platform/local_terminal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "platform/console.h"
#include "platform/local_console.h"
#include "platform/release.h"
#include "platform/screen_painter.h"

namespace {

// A terminal's settings from before the run, put back when it is handed back.
class RawTerminal {
 public:
  void Enter(int descriptor) {
    if (tcgetattr(descriptor, &saved_) != 0) return;
    termios raw = saved_;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
    // Ctrl-C still breaks the run as it did on the PC; the door is never suspended.
    raw.c_cc[VSUSP] = _POSIX_VDISABLE;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(descriptor, TCSANOW, &raw) == 0) descriptor_ = descriptor;
  }

  void Leave() {
    if (descriptor_ >= 0) tcsetattr(descriptor_, TCSANOW, &saved_);
    descriptor_ = -1;
  }

 private:
  int descriptor_ = -1;
  termios saved_{};
};

struct LineDescriptors {
  bool Bound = false;
  int Input = -1;
  int Output = -1;
};

LineDescriptors line;
bool taken = false;
bool handedBack = false;
int screenDescriptor = -1;
int keysDescriptor = -1;
bool keysOpenedHere = false;
RawTerminal screenTerminal;
RawTerminal keysTerminal;
ScreenPainter painter;

bool SameFile(int left, int right) {
  struct stat first {}, second {};
  if (left < 0 || right < 0 || fstat(left, &first) != 0 || fstat(right, &second) != 0) return false;
  if (S_ISCHR(first.st_mode) && S_ISCHR(second.st_mode)) return first.st_rdev == second.st_rdev;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool IsLine(int descriptor) {
  return line.Bound && (SameFile(descriptor, line.Input) || SameFile(descriptor, line.Output));
}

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

void CloseKeys() {
  if (keysOpenedHere) close(keysDescriptor);
  keysOpenedHere = false;
  keysDescriptor = -1;
}

// Gives the terminal up without a word, as when it turns out to be the line.
void Drop() {
  screenTerminal.Leave();
  keysTerminal.Leave();
  CloseKeys();
  screenDescriptor = -1;
  taken = false;
}

void HandBack() {
  if (screenDescriptor >= 0) {
    painter.Paint(ColourTextScreen, LocalCursor(), TakeLocalBell());
    painter.Leave(ColourTextScreen);
  }
  Drop();
  handedBack = true;
}

void Take() {
  if (taken || handedBack) return;
  taken = true;
  const int console = ConsoleDescriptor();
  if (isatty(console) && !IsLine(console)) {
    screenDescriptor = console;
    painter.Attach(console);
    screenTerminal.Enter(console);
  }
  if (!line.Bound && IsOpen(STDIN_FILENO)) {
    keysDescriptor = STDIN_FILENO;
  } else if (screenDescriptor >= 0) {
    keysDescriptor = KeysOfTerminal(screenDescriptor);
  }
  if (keysDescriptor >= 0 && isatty(keysDescriptor) && !SameFile(keysDescriptor, screenDescriptor)) {
    keysTerminal.Enter(keysDescriptor);
  }
  AtRelease(HandBack);
}

}  // namespace

void UseLineDescriptors(int input, int output) {
  line = {true, input, output};
  // Taken before the line was known: look again at the next refresh.
  if (taken) Drop();
}

void RefreshLocalScreen() {
  Take();
  if (screenDescriptor < 0) return;
  // A terminal that refuses output is gone; the run goes on without it.
  if (!painter.Paint(ColourTextScreen, LocalCursor(), TakeLocalBell())) {
    screenTerminal.Leave();
    screenDescriptor = -1;
  }
}

bool LocalScreenShown() { return screenDescriptor >= 0; }

int LocalKeysDescriptor() {
  Take();
  return keysDescriptor;
}

void EndLocalKeys() { CloseKeys(); }
