#pragma once

// How the door ends, for every part that must stop: EndProgram with a
// reason, or a fault through the run-time (platform/runtime.h). Either way the
// run-time's exit procedure, ToolkitExitProc, runs once and calls the
// session's UserExitHook, where the program driver has put its termination
// report (door/termination.h); the process then exits with the code the
// report left.

#include <cstdint>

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

// Installed as the run-time's exit procedure with the session's defaults.
void ToolkitExitProc();
