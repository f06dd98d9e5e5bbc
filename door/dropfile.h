#pragma once

// The BBS's drop file: what the BBS says of the call, read once into the
// session record before anything reaches the caller. With no word from the
// command line it is DORINFO1.DEF in the working directory; the command
// line may name another by path, of one of the kinds below.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum class DropFileKind { Dorinfo, Door32, DoorSys };

// Told by the file's name, whatever its case: DORINFOn.DEF (n a digit or a
// letter, as BBS packages number their nodes), DOOR32.SYS or DOOR.SYS.
std::optional<DropFileKind> DropFileKindOf(std::string_view path);

// The drop file of this call, by path, of the kind its name tells; or
// DORINFO1.DEF in the working directory, as the BBS leaves it.
void UseDropFile(std::string path, DropFileKind kind);
void UseDefaultDropFile();

// The one chosen above: its path as the command line gave it, or
// dorinfo1.def, found in the working directory whatever its case.
struct DropFileOfCall {
  std::string Path;
  DropFileKind Kind = DropFileKind::Dorinfo;
};
DropFileOfCall TheCallsDropFile();

// Fills the call fields and status page 2; a missing file ends the session
// with reason 4.
void GetDorinfo();

// The readers of the other kinds, for a file found at the path.
void ReadDoor32(std::string_view path);
void ReadDoorSys(std::string_view path);

struct DropFilePort {
  bool Local = true;
  std::uint8_t ComPort = 0;
};

// For an end that comes before the drop file is read: the port the call's
// drop file names (and the line it hands over), read by its own reader
// without a debug line and with the session record put back after; none
// when there is no drop file to open.
std::optional<DropFilePort> PeekDropFilePort();
