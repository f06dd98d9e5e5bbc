#include "door/console_owner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "door/dropfile.h"
#include "line/emulated_fossil.h"
#include "localscreen/local_terminal.h"
#include "platform/console.h"

namespace {

bool IsSocket(int descriptor) {
  struct stat status {};
  return fstat(descriptor, &status) == 0 && S_ISSOCK(status.st_mode);
}

}  // namespace

void SettleConsoleAtEnd() {
  if (!ConsoleHeld()) return;
  const std::optional<DropFilePort> port = PeekDropFilePort();
  if (!port) {
    // Nothing tells whose they are. Linux BBS packages hand a door its caller
    // on a socket; a terminal or a pipe there is taken for the sysop's, who
    // typed the command, and gets the text alone, as a command's.
    if (IsSocket(STDOUT_FILENO)) MarkStandardStreamsAsLine();
    SettleConsole();
    return;
  }
  if (!port->Local) MarkLineOfPort(port->ComPort);
  SettleConsole();
  RefreshLocalScreen();
}
