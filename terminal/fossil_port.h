#pragma once

// The door's port operations on the FOSSIL driver (interrupt 14h): detect and
// initialise it, send and receive characters, ask for input, carrier and
// transmitter state, and switch on hardware flow control.

#include <chrono>
#include <cstdint>

#include "line/fossil_driver.h"

// The initialisation function the probe chose: 1Ch when the driver answered it, else 04h.
extern std::uint8_t InitFunction;

void FossilOpen(std::uint8_t port);
bool FossilDetect();
void FossilSend(std::uint8_t character);  // may end the session with reason 7
std::uint8_t FossilReceive(std::uint8_t port);
bool FossilInputReady(std::uint8_t port);
bool InputReady();
bool CarrierPresent();
std::uint8_t LineStatus();
bool TransmitterReady();
// True when nothing sent is still on its way: the driver holds none and the
// line has carried what it was given. Always in a local session.
bool TransmitterEmpty();
void EnableFlowControl();

// Sends what the driver holds for the caller, before every wait for input.
// A line that takes nothing for the driver's time-out ends the session with reason 7.
void FlushFossilOutput();

// The descriptors of the session's line that a wait for input polls; none in a local session.
FossilWaitSet LineWaitDescriptors();

// How long FossilSend waits for room in the transmit buffer before it gives
// the session up with reason 7.
void SetTransmitterWaitLimit(std::chrono::milliseconds limit);
