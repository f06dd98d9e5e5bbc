#include "platform/console.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/dos_errors.h"
#include "platform/runtime.h"

namespace {

int consoleDescriptor = STDOUT_FILENO;
bool readerGone = false;
ConsoleMirror mirror;

void MirrorWrite(std::string_view text) {
  if (mirror.Write) mirror.Write(text);
}

bool MirrorShown() { return mirror.ShownOnConsole && mirror.ShownOnConsole(); }

// A terminal that hung up, or a pipe nobody reads: there is nobody left to
// tell, and the end must still be logged with its own exit code.
bool ReaderGone(int error) {
  struct stat status {};
  return error == EPIPE || (error == EIO && fstat(consoleDescriptor, &status) == 0 && S_ISCHR(status.st_mode));
}

// Writes all of the text; false with errno set when the console refuses it.
bool WriteAll(std::string_view text) {
  while (!text.empty() && !readerGone) {
    const ssize_t written = write(consoleDescriptor, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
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

void WriteOrFault(std::string_view text) {
  if (!WriteAll(text)) RunError(DosCodeFromErrno(errno, FileAction::Write));
}

void WriteLine(std::string_view text, void (*write)(std::string_view)) {
  MirrorWrite(text);
  MirrorWrite("\r\n");
  if (MirrorShown()) return;
  // One write a line where it fits, so that lines of several doors sharing a
  // console do not interleave.
  char line[512];
  if (text.size() < sizeof line) {
    std::copy(text.begin(), text.end(), line);
    line[text.size()] = '\n';
    write({line, text.size() + 1});
    return;
  }
  write(text);
  write("\n");
}

}  // namespace

void MirrorConsole(ConsoleMirror to) { mirror = to; }

// The DOS console was the local screen: console text lands there too, and
// reaches the terminal directly only while the screen is not shown on it.
void ConsoleWrite(std::string_view text) {
  MirrorWrite(text);
  if (!MirrorShown()) WriteOrFault(text);
}

void ConsoleLine(std::string_view text) { WriteLine(text, WriteOrFault); }

void ConsoleWriteUnchecked(std::string_view text) {
  MirrorWrite(text);
  if (!MirrorShown()) WriteAll(text);
}

void ConsoleLineUnchecked(std::string_view text) {
  WriteLine(text, [](std::string_view part) { WriteAll(part); });
}

void MoveConsoleToStandardError() {
  consoleDescriptor = STDERR_FILENO;
  readerGone = false;
}

int ConsoleDescriptor() { return consoleDescriptor; }
