#include "platform/console.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>

#include "platform/caller_line.h"
#include "platform/dos_errors.h"
#include "platform/retry.h"
#include "platform/runtime.h"

namespace {

int consoleDescriptor = STDOUT_FILENO;
bool readerGone = false;
ConsoleMirror mirror;

// Text written before it is known whose the standard streams are. A few
// lines at most come before the drop file is read; more is cut.
bool holding = false;
std::array<char, 4096> held{};
std::size_t heldLength = 0;

void MirrorWrite(std::string_view text) {
  if (mirror.Write) mirror.Write(text);
}

bool MirrorShown() { return mirror.ShownOnConsole && mirror.ShownOnConsole(); }

// The caller never sees console text: a console that is the caller's line
// (a BBS that gives the door one terminal for everything) takes none.
bool ReachesSysop() { return !MirrorShown() && !IsCallerLine(consoleDescriptor); }

void Hold(std::string_view text) {
  const std::size_t taken = std::min(text.size(), held.size() - heldLength);
  std::copy_n(text.begin(), taken, held.begin() + static_cast<std::ptrdiff_t>(heldLength));
  heldLength += taken;
}

// A terminal that hung up, or a pipe nobody reads: there is nobody left to
// tell, and the end must still be logged with its own exit code.
bool ReaderGone(int error) {
  struct stat status {};
  return error == EPIPE || (error == EIO && fstat(consoleDescriptor, &status) == 0 && S_ISCHR(status.st_mode));
}

// Writes all of the text; false with errno set when the console refuses it.
bool WriteAll(std::string_view text) {
  while (!text.empty() && !readerGone) {
    const ssize_t written = Retried([&] { return write(consoleDescriptor, text.data(), text.size()); });
    if (written < 0) {
      if (ReaderGone(errno)) {
        readerGone = true;
        break;
      }
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Once the door is ending, its report must still reach the error log: a
// console that refuses the text then loses it.
void WriteOrFault(std::string_view text) {
  if (!WriteAll(text) && !Ending()) RunError(DosCodeFromErrno(errno, FileAction::Write));
}

void WriteUnchecked(std::string_view text) { WriteAll(text); }

// The text as the console's descriptor gets it: held, written, or dropped.
void Deliver(std::string_view text, void (*write)(std::string_view)) {
  if (holding) {
    Hold(text);
  } else if (ReachesSysop()) {
    write(text);
  }
}

void WriteLine(std::string_view text, void (*write)(std::string_view)) {
  MirrorWrite(text);
  MirrorWrite("\r\n");
  // One write a line where it fits, so that lines of several doors sharing a
  // console do not interleave.
  char line[512];
  if (text.size() < sizeof line) {
    std::copy(text.begin(), text.end(), line);
    line[text.size()] = '\n';
    Deliver({line, text.size() + 1}, write);
    return;
  }
  Deliver(text, write);
  Deliver("\n", write);
}

}  // namespace

void MirrorConsole(ConsoleMirror to) { mirror = to; }

// The DOS console was the local screen: console text lands there too, and
// reaches the terminal directly only while the screen is not shown on it.
void ConsoleWrite(std::string_view text) {
  MirrorWrite(text);
  Deliver(text, WriteOrFault);
}

void ConsoleLine(std::string_view text) { WriteLine(text, WriteOrFault); }

void ConsoleWriteUnchecked(std::string_view text) {
  MirrorWrite(text);
  Deliver(text, WriteUnchecked);
}

void ConsoleLineUnchecked(std::string_view text) { WriteLine(text, WriteUnchecked); }

void ConsoleLineOffScreen(std::string_view text) { Deliver(std::string(text) + '\n', WriteOrFault); }

void HoldConsole() { holding = true; }

bool ConsoleHeld() { return holding; }

void SettleConsole() {
  if (!holding) return;
  holding = false;
  // The held text was taken already; a console that refuses it now has lost it.
  if (ReachesSysop()) WriteAll({held.data(), heldLength});
  heldLength = 0;
}

void MoveConsoleToStandardError() {
  consoleDescriptor = STDERR_FILENO;
  readerGone = false;
}

int ConsoleDescriptor() { return consoleDescriptor; }
