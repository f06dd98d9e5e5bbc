#pragma once

// Where a port's channel comes from for this call. Highest first: the
// door's command line (--line), the driver's setting FOSSIL_COMn, the
// descriptor a drop file hands over (DOOR32.SYS), and last the process's
// standard input and output.

#include <cstdint>
#include <optional>
#include <string>

#include "line/channel_setting.h"

// How a socket a drop file hands over is coded: the caller's telnet
// socket, or a BBS's own byte stream (Synchronet's passthru socket, which
// Synchronet itself speaks telnet behind).
enum class SocketCoding { Telnet, Plain };

// The drop file's handle as written, named by its file for the console
// line that reports a handle naming no channel. A socket there is coded as
// the BBS that wrote the file hands it over; --line dropfile,telnet or
// dropfile,plain (or FOSSIL_COMn) chooses for any BBS.
struct DropFileLine {
  std::string DropFile;
  std::string Handle;
  SocketCoding Coding = SocketCoding::Telnet;
};

// What the call says of its line besides FOSSIL_COMn.
struct LineSources {
  std::optional<std::string> CommandLine;  // --line SETTING, in the syntax FOSSIL_COMn takes
  std::optional<DropFileLine> DropFile;    // none: the drop file hands over no handle
};

struct ChosenLine {
  std::string Source;  // what named it, for a console line about it
  ParsedChannelSetting Parsed;
};

ChosenLine ChooseLine(std::uint16_t port, const LineSources& sources);
