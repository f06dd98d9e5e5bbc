#include "door/console_owner.h"

#include <optional>

#include "door/dropfile.h"
#include "line/emulated_fossil.h"
#include "localscreen/local_terminal.h"
#include "platform/caller_line.h"
#include "platform/console.h"

void SettleConsoleAtEnd(const DropFileOfCall& dropFile) {
  if (!ConsoleHeld()) return;
  const std::optional<DropFilePort> port = PeekDropFilePort(dropFile);
  if (!port) {
    // Nothing tells whose they are but the streams themselves. The sysop who
    // typed the command gets the text alone, as a command's.
    if (StandardInputIsACaller()) MarkStandardStreamsAsLine();
    SettleConsole();
    return;
  }
  if (!port->Local) MarkLineOfPort(port->ComPort, port->Line);
  SettleConsole();
  RefreshLocalScreen();
}
