/*
 * Each driver request goes through Call, which loads the registers, and the answer is read from
 * AX, AH or AL. FossilOpen comes first: it chooses the initialisation function and records in
 * Session.FossilPresent whether the port answered. Sending, flushing and the transmitter queries
 * skip the driver in a local session; receiving, the input and carrier queries and flow control do
 * not test LocalMode themselves.
 */
#include "terminal/fossil_port.h"

#include <time.h>

#include "session/end_program.h"
#include "session/session.h"

std::uint8_t InitFunction = 0;

namespace {

std::chrono::milliseconds transmitterWaitLimit{30000};

// The driver answers in the same registers that carried the request, so the returned set holds the
// result.
FossilRegisters Call(std::uint8_t function, std::uint16_t port, std::uint8_t al = 0) {
  FossilRegisters registers;
  registers.SetAH(function);
  registers.SetAL(al);
  registers.DX = port;
  CallFossil(registers);
  return registers;
}

bool Initialise(std::uint16_t port) { return Call(InitFunction, port).AX == FossilSignature; }

FossilRegisters StatusOf(std::uint16_t port) { return Call(FossilFunction::Status, port); }

bool TimedOut(const FossilRegisters& registers) { return (registers.AH() & FossilStatus::TimedOut) != 0; }

void PauseBriefly() {
  // One millisecond, so that the wait polls the driver without keeping the processor busy. A
  // signal may cut it short, which only brings the next poll forward.
  const timespec pause{0, 1000000};
  nanosleep(&pause, nullptr);
}

// A driver that never makes room must not hold the door forever.
void WaitForTransmitter() {
  if (TransmitterReady()) return;
  // The steady clock keeps the limit right when the wall clock is changed during the wait.
  const auto deadline = std::chrono::steady_clock::now() + transmitterWaitLimit;
  while (!TransmitterReady()) {
    // The deadline is looked at only after a failed check, so room that appears during the last
    // pause still counts.
    if (std::chrono::steady_clock::now() >= deadline) EndProgram(ExitReason::SendTimeout);
    PauseBriefly();
  }
}

}  // namespace

void FossilOpen(std::uint8_t port) {
  if (Session.LocalMode) {
    // A local session needs no driver, so FossilDetect reports success and InitFunction keeps its
    // value.
    Session.FossilPresent = true;
    return;
  }
  // Initialise reads InitFunction, so it is set before each probe. If both probes fail, the plain
  // function stays chosen for the port itself.
  InitFunction = FossilFunction::InitialiseExtended;
  Session.FossilPresent = Initialise(FossilProbePort);
  if (!Session.FossilPresent) {
    InitFunction = FossilFunction::Initialise;
    Session.FossilPresent = Initialise(FossilProbePort);
  }
  // The probes only choose the function; the port's own answer decides.
  Session.FossilPresent = Initialise(port);
}

bool FossilDetect() {
  FossilOpen(Session.ComPort);
  return Session.FossilPresent;
}

void FossilSend(std::uint8_t character) {
  if (Session.LocalMode) return;
  // With buffered output there is no wait for room here, and the time-out bit in the transmit
  // answer alone tells of a stuck line.
  if (!Session.OutputBuffered) WaitForTransmitter();
  if (TimedOut(Call(FossilFunction::Transmit, Session.ComPort, character))) EndProgram(ExitReason::SendTimeout);
}

std::uint8_t FossilReceive(std::uint8_t port) { return Call(FossilFunction::Receive, port).AL(); }

// One status answer serves several queries: input and transmitter flags are in AH, the carrier
// flag in AL.
bool FossilInputReady(std::uint8_t port) { return (StatusOf(port).AH() & FossilStatus::InputWaiting) != 0; }

bool InputReady() { return FossilInputReady(Session.ComPort); }

bool CarrierPresent() { return (StatusOf(Session.ComPort).AL() & FossilStatus::CarrierDetect) != 0; }

std::uint8_t LineStatus() { return StatusOf(Session.ComPort).AH(); }

bool TransmitterReady() {
  if (Session.LocalMode) return true;
  return (LineStatus() & FossilStatus::TransmitRoom) != 0;
}

bool TransmitterEmpty() {
  if (Session.LocalMode) return true;
  return (LineStatus() & FossilStatus::TransmitEmpty) != 0;
}

void EnableFlowControl() {
  constexpr std::uint8_t HardwareFlowControl = 0x02;  // CTS/RTS on, XON/XOFF off
  Call(FossilFunction::FlowControl, Session.ComPort, HardwareFlowControl);
}

void FlushFossilOutput() {
  if (Session.LocalMode) return;
  if (TimedOut(Call(FossilFunction::FlushOutput, Session.ComPort))) EndProgram(ExitReason::SendTimeout);
}

FossilWaitSet LineWaitDescriptors() {
  if (Session.LocalMode) return {};
  return FossilWaitDescriptors(Session.ComPort);
}

void SetTransmitterWaitLimit(std::chrono::milliseconds limit) { transmitterWaitLimit = limit; }
