#include "platform/console.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/dos_errors.h"
#include "platform/runtime.h"

namespace {

int consoleDescriptor = STDOUT_FILENO;

// Writes all of the text; false with errno set when the console refuses it.
bool WriteAll(std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(consoleDescriptor, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

void ConsoleWrite(std::string_view text) {
  if (!WriteAll(text)) RunError(DosCodeFromErrno(errno, FileAction::Write));
}

void ConsoleLine(std::string_view text) {
  // One write a line where it fits, so that lines of several doors sharing a
  // console do not interleave.
  char line[512];
  if (text.size() < sizeof line) {
    std::copy(text.begin(), text.end(), line);
    line[text.size()] = '\n';
    ConsoleWrite({line, text.size() + 1});
    return;
  }
  ConsoleWrite(text);
  ConsoleWrite("\n");
}

void ConsoleWriteUnchecked(std::string_view text) { WriteAll(text); }

void MoveConsoleToStandardError() { consoleDescriptor = STDERR_FILENO; }

int ConsoleDescriptor() { return consoleDescriptor; }
