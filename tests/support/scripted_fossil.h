#pragma once

// A FOSSIL driver that answers as a test tells it and records every call:
// which initialisations it answers, carrier, a full transmit buffer, a
// transmit time-out, the caller's bytes waiting.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "line/fossil_driver.h"

class ScriptedFossil final : public FossilDriver {
 public:
  struct Call {
    FossilRegisters In;
    FossilRegisters Out;
  };

  bool Answers1C = false;
  bool Answers04 = false;
  std::uint8_t AnsweredPorts = 0x0F;  // bit n: port n answers its initialisation
  bool Carrier = true;
  int StatusCallsWithoutRoom = 0;  // status shows a full transmit buffer this often; -1: always
  bool TimeOutOnTransmit = false;
  // After each transmit, status shows output still on its way this often; -1: always.
  int StatusCallsStillSending = 0;
  std::deque<std::uint8_t> Input;
  std::string Sent;
  FossilWaitSet Wait;
  std::vector<Call> Calls;

  void Interrupt14(FossilRegisters& registers) override {
    const FossilRegisters in = registers;
    Answer(registers);
    Calls.push_back({in, registers});
  }

  FossilWaitSet WaitDescriptors(std::uint16_t) override { return Wait; }

  // The function number (AH) of every call, in order.
  std::vector<std::uint8_t> Functions() const {
    std::vector<std::uint8_t> functions;
    for (const Call& call : Calls) functions.push_back(call.In.AH());
    return functions;
  }

 private:
  void Answer(FossilRegisters& registers) {
    switch (registers.AH()) {
      case FossilFunction::InitialiseExtended:
      case FossilFunction::Initialise: {
        const bool function = registers.AH() == FossilFunction::InitialiseExtended ? Answers1C : Answers04;
        const bool port =
            registers.DX == FossilProbePort || (registers.DX < 8 && (AnsweredPorts & (1u << registers.DX)) != 0);
        if (function && port) registers.AX = FossilSignature;
        return;
      }
      case FossilFunction::Transmit:
        Sent.push_back(static_cast<char>(registers.AL()));
        sendingLeft_ = StatusCallsStillSending;
        registers.AX = Status(true);
        if (TimeOutOnTransmit) registers.SetAH(static_cast<std::uint8_t>(registers.AH() | FossilStatus::TimedOut));
        return;
      case FossilFunction::Receive:
        registers.AX = Input.empty() ? 0 : Input.front();
        if (!Input.empty()) Input.pop_front();
        return;
      case FossilFunction::Status: {
        const bool full = StatusCallsWithoutRoom != 0;
        if (StatusCallsWithoutRoom > 0) --StatusCallsWithoutRoom;
        registers.AX = Status(!full);
        if (sendingLeft_ > 0) --sendingLeft_;
        return;
      }
      default: return;
    }
  }

  std::uint16_t Status(bool room) const {
    const std::uint8_t line = static_cast<std::uint8_t>((Input.empty() ? 0 : FossilStatus::InputWaiting) |
                                                        (room ? FossilStatus::TransmitRoom : 0) |
                                                        (sendingLeft_ == 0 ? FossilStatus::TransmitEmpty : 0));
    const std::uint8_t modem =
        static_cast<std::uint8_t>(FossilStatus::AlwaysSet | (Carrier ? FossilStatus::CarrierDetect : 0));
    return static_cast<std::uint16_t>(line << 8 | modem);
  }

  int sendingLeft_ = 0;
};
