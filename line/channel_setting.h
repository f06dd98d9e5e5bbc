#pragma once

// The driver's setting FOSSIL_COMn: which channel stands in for a serial
// port, and how the bytes on it are coded.

#include <termios.h>

#include <optional>
#include <string>
#include <string_view>

enum class ChannelKind { Stdio, Descriptor, Tcp, Serial };

struct ChannelSetting {
  ChannelKind Kind = ChannelKind::Stdio;
  int Descriptor = -1;  // fd:N
  std::string Host;     // tcp:HOST:PORT
  std::string Service;
  std::string Device;  // serial:DEVICE[:BAUD]
  int Baud = 0;        // 0: the device keeps its speed
  bool Telnet = false;
  bool Plain = false;  // ,plain: no telnet, whatever the drop file's BBS would have
  bool Utf8 = false;
  // dropfile: the descriptor the drop file hands over, coded as the options say.
  bool FromDropFile = false;
};

struct ParsedChannelSetting {
  std::optional<ChannelSetting> Setting;
  std::string Error;  // why the value names no usable channel
};

// An unset variable (nullptr) or an empty value is the process's standard input and output.
ParsedChannelSetting ParseChannelSetting(const char* value);

// A descriptor number in the syntax fd:N takes it.
std::optional<int> ParseDescriptorNumber(std::string_view text);

// The termios code of a speed a serial channel accepts.
std::optional<speed_t> SerialSpeedCode(int baud);
