#include "door/startup.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <utility>

#include "door/file_ops.h"
#include "door/termination.h"
#include "line/emulated_fossil.h"
#include "localscreen/local_console.h"
#include "localscreen/local_terminal.h"
#include "platform/console.h"
#include "platform/runtime.h"
#include "screen/video.h"
#include "session/session.h"
#include "session/text_ops.h"
#include "terminal/fossil_port.h"
#include "terminal/output.h"

namespace {

constexpr std::size_t RasemLength = 45;

// As on the PC, console text lands on the local screen too. Until the drop
// file says whose the standard streams are, it is held back
// (door/console_owner.h).
void BindConsole() {
  HoldConsole();
  ShowConsoleOnLocalScreen();
  KeepStatusBarAtTheBottomWhile([] { return Session.StatusLineOn; });
  OpenStandardDescriptors();
}

// Environment values as DOS's GetEnv gives them: an unset name reads as empty.
Text255 Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? Text255{} : Text255(value);
}

bool SwitchedOn(const char* name) { return UpperCase(Environment(name)) == "ON"; }

void ReadDebugSetting() {
  Session.DebugLog = SwitchedOn("KQ_DEBUG");
  if (Session.DebugLog) LocalLine(OnBlack, White, Steady, "Debugging Log enabled - KQ_DEBUG.LOG");
}

void ClearLocalScreen() {
  ClearLocalRows(Row{1}, Row{ScreenRows});
  SetLocalCursor(Row{1}, Column{1});
}

}  // namespace

void OpenStandardDescriptors() {
  for (const int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (fcntl(descriptor, F_GETFD) != -1) continue;
    const int opened = open("/dev/null", descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != descriptor) {
      dup2(opened, descriptor);
      close(opened);
    }
  }
}

void ReadEnvironmentSettings() {
  Session.OutputBuffered = SwitchedOn("OUTBUFF");
  if (!Session.OutputBuffered) EnableFlowControl();
  Text255 rasem = Environment("RASEM");
  rasem.Truncate(RasemLength);
  if (!rasem.Empty()) CheckDirectory(rasem);
}

void StartToolkit(const DropFileOfCall& dropFile, std::optional<std::string> line) {
  InstallRunTimeSignals();
  BindConsole();
  DetectVideo();
  InstallEmulatedFossil({}, std::move(line));
  // The defaults and the armed exit path come before the environment, so
  // that a bad RASEM ends with its reason in a session that has its minutes;
  // the program's report is armed here too, the one place it is, so that such
  // an end is shown and logged.
  SetToolkitDefaults();
  ArmTerminationReport(dropFile);
  ReadEnvironmentSettings();
  ReadDebugSetting();
  ClearLocalScreen();
  NewLine();
  LocalLine(OnBlack, White, Steady, "\xFE Compiled Using KQDoor Version 3.2 Feb 26, 1992");
}
