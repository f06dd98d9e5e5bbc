#pragma once

// How the door ends: the one sequence every end of a run for a caller
// follows, whatever its cause (the command line's help, version and usage
// errors return from main before any of this).
//
// The ways in, all meeting in the run-time's Halt (platform/runtime.h):
//   - EndProgram(reason): Halt with the reason as the exit code;
//   - a fault (RunError, a fatal signal, memory running out): the fault's
//     address goes to RunTime.ErrorAddress, then Halt with the fault's code;
//   - a stop signal (SIGTERM and the like): fault 255 at the next clock tick
//     or while the line waits (ActOnStopSignal);
//   - a missing Valdrek.cfg: EndWithExitReason (door/termination.h) shows
//     the reason's short text and halts with 0, so the report below finds a
//     normal end and logs nothing.
//
// Halt then, in this order:
//   1. Calls the exit procedure once: it clears ExitProc first, so a Halt or
//      fault inside goes straight on to step 2. The exit procedure is
//      ToolkitExitProc, installed by SetToolkitDefaults. It releases the
//      platform (pending line output goes out, the sysop's terminal is put
//      back, the line stays initialised for the BBS) and calls
//      Session.UserExitHook, where StartToolkit puts the termination report
//      (WriteTerminationReport, door/termination.h) right after the defaults,
//      so that an end during start-up is reported too. The report:
//        - exit code 0: "Normal termination" on the console;
//        - another reason: its entry on the console and in PROG_ERR.LOG,
//          then its short text and Halt(0), so the BBS gets exit code 0;
//        - a fault: its entry on the console and in the log; it clears
//          RunTime.ErrorAddress, having told it, and the fault's code stays
//          the exit code.
//   2. Releases the platform, if the exit procedure has not.
//   3. Writes the run-time's own "Runtime error N at SSSS:OOOO." when the
//      fault address is still set: a fault that no report took.
//   4. Exits with the exit code's low byte.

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

// The run-time's exit procedure; returns to Halt, which ends the process.
void ToolkitExitProc();
