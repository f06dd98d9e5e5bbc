#pragma once

// The run-time beneath the door, as Turbo Pascal's System unit gave it: Halt,
// run-time errors, one exit procedure, and the exit code the BBS receives.
// Every end of the process, faults and signals included, comes through here;
// the door's whole sequence is told in session/end_program.h.

#include <cstdint>
#include <optional>
#include <string_view>

// Where a fault happened, relative to the start of the program image: bits
// 16-31 of the offset as the segment, bits 0-15 as the offset, so that
// addr2line finds the line from Segment * 65536 + Offset.
struct FaultAddress {
  std::uint16_t Segment = 0;
  std::uint16_t Offset = 0;
};

struct RunTimeState {
  std::int16_t ExitCode = 0;
  std::optional<FaultAddress> ErrorAddress;  // set only by a fault
};

extern RunTimeState RunTime;

// The one exit procedure. Halt clears it before calling it, so it runs once:
// a Halt or fault inside it ends the process at once.
extern void (*ExitProc)();

// Ends the process: runs the exit procedure, releases the platform (line
// flushed, terminal restored), writes the run-time's own fault message when
// the fault address is still set, and exits with the exit code.
[[noreturn]] void Halt(std::int16_t exitCode);

// A fault of the program itself, at the caller's address.
[[noreturn]] void RunError(std::int16_t code);
[[noreturn]] void RunErrorAt(std::int16_t code, std::uintptr_t address);

FaultAddress ImageRelative(std::uintptr_t address);

// Fatal signals become faults (division by zero 200, stack overflow 202,
// bad memory access 216, out of memory 203); SIGTERM, SIGINT, SIGQUIT and the
// other signals that would end the process are remembered until ActOnStopSignal, SIGHUP until the line asks,
// SIGWINCH until the local screen asks; SIGPIPE is
// ignored, since a closed line is noticed where it is written, and SIGXFSZ,
// since a log grown to the file size limit fails where it is written.
void InstallRunTimeSignals();

// True once Halt has begun: the process is on its way out.
bool Ending();

// With no line to lose (the export), a hang-up stops the run as SIGTERM does.
void StopOnHangup();

// Ends with fault 255, the run-time's code for a break, when a stop signal
// came; once the process is ending, the signal changes nothing.
void ActOnStopSignal();
// True while a stop signal waits for ActOnStopSignal, so that a wait can give way to it.
bool StopSignalPending();
bool HangupReceived();
// True once for every run of SIGWINCH since the last call: a terminal changed size.
bool TakeTerminalResize();

// Readable whenever a signal is waiting to be acted on, so that a poll() on
// it wakes at once.
int SignalWakeDescriptor();
