#pragma once

// Opening the channel a FOSSIL_COMn setting names.

#include <termios.h>

#include <cstdint>
#include <string>

#include "line/channel_setting.h"

struct OpenedLine {
  int Input = -1;
  int Output = -1;
  bool Owned = false;  // opened by the driver, not inherited
  bool Serial = false;
  bool ModemLines = false;  // the device reports DCD (a pty does not)
  std::string Error;        // set when the channel could not be opened
};

OpenedLine OpenLine(const ChannelSetting& setting);

// Function 0Fh's mode on a serial device: bit 0 XON/XOFF when sending,
// bit 1 CTS/RTS, bit 3 XON/XOFF when receiving.
void SetSerialFlowControl(int descriptor, std::uint8_t mode);

// A terminal device as a caller's line needs it: no canonical input, no echo,
// no signal or flow-control characters, no translation either way, 8 bits,
// and each byte readable as soon as it arrives.
void MakeRawLine(termios& mode);
