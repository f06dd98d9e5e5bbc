#pragma once

// The one way the door ends: the toolkit's exit procedure, the program's
// termination report on the console and in PROG_ERR.LOG, and the exit code.

#include <cstdint>

#include "platform/pstring.h"

enum class ExitReason : std::uint8_t {
  Normal = 0,
  CarrierLost = 1,
  TimeLimitExceeded = 2,
  UserInactivity = 3,
  DropFileMissing = 4,
  DirectoryError = 6,
  SendTimeout = 7,
  ConfigFileMissing = 10,
};

// Runs the exit procedure (and through it the report) and ends the process.
[[noreturn]] void EndProgram(ExitReason reason);

// The reason's short text as a console line; every reason but 0 then ends the
// program at once with exit code 0.
void ShowExitReason(ExitReason reason);

Text255 ExitReasonText(ExitReason reason);
Text255 RunErrorText(std::int16_t code);
PString<4> HexWord(std::uint16_t value);

// Installed as the run-time's exit procedure by the toolkit start-up.
void ToolkitExitProc();

// The program's report, installed in UserExitHook by the program driver.
void WriteTerminationReport();
