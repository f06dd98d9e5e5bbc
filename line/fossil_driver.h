#pragma once

// Interrupt 14h: the one way to the caller's line. The door calls the
// installed driver with registers, as it would call the resident FOSSIL
// driver under DOS; tests install a scripted one.

#include <poll.h>

#include <array>
#include <cstddef>
#include <cstdint>

struct FossilRegisters {
  std::uint16_t AX = 0;
  std::uint16_t BX = 0;
  std::uint16_t CX = 0;
  std::uint16_t DX = 0;

  std::uint8_t AH() const { return static_cast<std::uint8_t>(AX >> 8); }
  std::uint8_t AL() const { return static_cast<std::uint8_t>(AX); }
  void SetAH(std::uint8_t value) { AX = static_cast<std::uint16_t>((value << 8) | AL()); }
  void SetAL(std::uint8_t value) { AX = static_cast<std::uint16_t>((AX & 0xFF00) | value); }
};

namespace FossilFunction {
constexpr std::uint8_t Transmit = 0x01;
constexpr std::uint8_t Receive = 0x02;
constexpr std::uint8_t Status = 0x03;
constexpr std::uint8_t Initialise = 0x04;
constexpr std::uint8_t FlushOutput = 0x08;  // waits until all output is out
constexpr std::uint8_t FlowControl = 0x0F;
constexpr std::uint8_t InitialiseExtended = 0x1C;
}  // namespace FossilFunction

constexpr std::uint16_t FossilSignature = 0x1954;  // AX after an answered initialisation
constexpr std::uint16_t FossilProbePort = 0x00FF;  // DX of a call that only asks for the driver

namespace FossilStatus {
// AH, the line status.
constexpr std::uint8_t InputWaiting = 0x01;
constexpr std::uint8_t TransmitRoom = 0x20;
constexpr std::uint8_t TransmitEmpty = 0x40;
constexpr std::uint8_t TimedOut = 0x80;
// AL, the modem status.
constexpr std::uint8_t AlwaysSet = 0x08;
constexpr std::uint8_t CarrierDetect = 0x80;
}  // namespace FossilStatus

// The descriptors a wait for the caller's input polls: readable input,
// and hang-up of either direction (POLLHUP and POLLERR come unasked).
struct FossilWaitSet {
  std::array<pollfd, 2> Descriptors{};
  std::size_t Count = 0;
};

class FossilDriver {
 public:
  virtual ~FossilDriver() = default;
  virtual void Interrupt14(FossilRegisters& registers) = 0;
  // Not a FOSSIL function: what DOS did by polling, Linux does by sleeping on these.
  virtual FossilWaitSet WaitDescriptors(std::uint16_t /*port*/) { return {}; }
};

// Until a driver is installed, interrupt 14h leaves every register as it
// was, like a PC without a FOSSIL: nothing answers.
void InstallFossilDriver(FossilDriver& driver);
void RemoveFossilDriver();
void CallFossil(FossilRegisters& registers);
FossilWaitSet FossilWaitDescriptors(std::uint16_t port);
