/*
 * Turns a drop file into fields of the shared Session record: the file name decides the kind, and
 * the kind decides which reader fills the record. GetDorinfo does this for the call itself and
 * ends the program when the file is missing. PeekDropFilePort runs the same readers but puts the
 * record back, keeping just the port and the line handed over.
 */
#include "door/dropfile.h"

#include <sys/stat.h>

#include "door/debug_log.h"
#include "door/drop_lines.h"
#include "door/file_ops.h"
#include "door/termination.h"
#include "line/call_line.h"
#include "platform/ascii_case.h"
#include "platform/files.h"
#include "platform/one_based.h"
#include "platform/text_file.h"
#include "session/session.h"
#include "session/text_ops.h"
#include "terminal/status_line.h"

namespace {

bool IsDorinfoName(std::string_view name) {
  constexpr std::string_view Stem = "DORINFO", Extension = ".DEF";
  // The length test comes first: with exactly 7 + 1 + 4 = 12 characters, the index and both substr
  // calls below stay in range.
  if (name.size() != Stem.size() + 1 + Extension.size()) return false;
  const char node = name[Stem.size()];
  const bool nodeMark = (node >= '0' && node <= '9') || IsAsciiSmall(node) || IsAsciiCapital(node);
  return SameIgnoringAsciiCase(name.substr(0, Stem.size()), Stem) && nodeMark &&
         SameIgnoringAsciiCase(name.substr(Stem.size() + 1), Extension);
}

Text255 SysopNameOf(const Text255& first, const Text255& last) {
  if (last.Empty()) return ProperCase(first);
  return ProperCase(first + " " + last);
}

void ReadDorinfo(std::string_view path) {
  OneBased<Text255, 12> lines;
  ReadTrimmedLines(path, "Reading Dorinfo", lines.Items);
  Session.BoardName = UpperCase(lines[1]);
  Session.SysopName = SysopNameOf(lines[2], lines[3]);
  TakePort(lines[4]);
  Session.BaudText = lines[5];
  Session.DorinfoCallerName = lines[8].Empty() ? lines[7] : lines[7] + " " + lines[8];
  Session.GraphicsMode = lines[10] == "0" ? 0 : 1;
  // The two numbers treat overflow differently: a level of 70000 becomes 4464, while 99999
  // minutes, whose low 16 bits would read as -31073, are held.
  Session.SecurityLevel = LowSixteenBits(lines[11]);
  Session.MinutesLeft = HeldToSixteenBits(lines[12]);
}

// A path from the command line is taken as it is: no cut to a DOS name's
// length, no wildcards.
bool DropFileFound(const DropFileOfCall& file) {
  struct stat status {};
  return stat(ResolveDosPath(file.Path).c_str(), &status) == 0;
}

bool Found(const DropFileOfCall& file) {
  return file.Named ? DropFileFound(file) : FileExists(std::string_view(file.Path));
}

std::optional<DropFileLine> ReadOfKind(const DropFileOfCall& file) {
  switch (file.Kind) {
    case DropFileKind::Dorinfo: ReadDorinfo(file.Path); break;
    case DropFileKind::Door32: return ReadDoor32(file.Path);
    case DropFileKind::DoorSys: ReadDoorSys(file.Path); break;
  }
  return std::nullopt;
}

}  // namespace

std::optional<DropFileKind> DropFileKindOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (IsDorinfoName(name)) return DropFileKind::Dorinfo;
  if (SameIgnoringAsciiCase(name, "DOOR32.SYS")) return DropFileKind::Door32;
  if (SameIgnoringAsciiCase(name, "DOOR.SYS")) return DropFileKind::DoorSys;
  return std::nullopt;
}

DropFileOfCall NamedDropFile(std::string path, DropFileKind kind) { return {std::move(path), kind, true}; }

std::optional<DropFileLine> GetDorinfo(const DropFileOfCall& file) {
  LogDebug("Searching For " + Text255(file.Path));
  if (!Found(file)) {
    LogDebug("Could not find " + Text255(file.Path));
    EndProgram(ExitReason::DropFileMissing);
  }
  std::optional<DropFileLine> handedOver = ReadOfKind(file);
  LogDebug("Assigning Online Message Name for RA 1.xx");
  LogDebug("Message name = ");
  LogDebug("GetDorinfo completed successfully!");
  BuildStatusPages();
  return handedOver;
}

std::optional<DropFilePort> PeekDropFilePort(const DropFileOfCall& file) {
  TextFile probe;
  // ReadTrimmedLines faults on a file it cannot open, so the trial open turns that case into an
  // empty result first.
  if (!Found(file) || !probe.Open(file.Path)) return std::nullopt;
  const DoorSession kept = Session;
  Session.DebugLog = false;
  std::optional<DropFileLine> line = ReadOfKind(file);
  // The port is copied out before the old record is put back, which overwrites both fields.
  DropFilePort port{Session.LocalMode, Session.ComPort, std::move(line)};
  Session = kept;
  return port;
}
