#pragma once

// The BBS's drop file: what the BBS says of the call, read once into the
// session record before anything reaches the caller. With no word from the
// command line it is DORINFO1.DEF in the working directory; the command
// line may name another by path, of one of the kinds below.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "line/call_line.h"

enum class DropFileKind { Dorinfo, Door32, DoorSys };

// Told by the file's name, whatever its case: DORINFOn.DEF (n a digit or a
// letter, as BBS packages number their nodes), DOOR32.SYS or DOOR.SYS.
std::optional<DropFileKind> DropFileKindOf(std::string_view path);

// The drop file of this call: by default dorinfo1.def, found in the working
// directory whatever its case, as the BBS leaves it; or the one the command
// line names by path, of the kind its name tells, taken as it is given.
struct DropFileOfCall {
  std::string Path = "dorinfo1.def";
  DropFileKind Kind = DropFileKind::Dorinfo;
  bool Named = false;
};
DropFileOfCall NamedDropFile(std::string path, DropFileKind kind);

// Fills the call fields and status page 2; a missing file ends the session
// with reason 4. The handle the file hands over for the caller's line, if any.
std::optional<DropFileLine> GetDorinfo(const DropFileOfCall& file = {});

// The readers of the other kinds, for a file found at the path.
std::optional<DropFileLine> ReadDoor32(std::string_view path);
void ReadDoorSys(std::string_view path);

struct DropFilePort {
  bool Local = true;
  std::uint8_t ComPort = 0;
  std::optional<DropFileLine> Line;
};

// For an end that comes before the drop file is read: the port the call's
// drop file names and the line it hands over, read by its own reader
// without a debug line and with the session record put back after; none
// when there is no drop file to open.
std::optional<DropFilePort> PeekDropFilePort(const DropFileOfCall& file);
