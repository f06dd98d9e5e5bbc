#pragma once

// The BBS's drop file DORINFO1.DEF: what the BBS says of the call, read once
// into the session record before anything reaches the caller.

#include <cstdint>
#include <optional>

// Fills the call fields and status page 2; a missing file ends the session
// with reason 4.
void GetDorinfo();

struct DropFilePort {
  bool Local = true;  // as the session record's default: a file that names no port is a local session
  std::uint8_t ComPort = 0;
};

// For an end that comes before the drop file is read: the port it names, read
// without a debug line; none when there is no drop file to open.
std::optional<DropFilePort> PeekDropFilePort();
