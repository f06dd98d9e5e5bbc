// DOOR32.SYS, revision 1: comm type, handle, speed, the BBS software, the
// user's record, real name and handle, security level, minutes left,
// emulation and node, one a line.

#include "door/drop_lines.h"
#include "door/dropfile.h"
#include "line/call_line.h"
#include "platform/caller_line.h"
#include "platform/one_based.h"
#include "session/session.h"
#include "session/text_ops.h"

namespace {

enum CommType { Local = 0, Serial = 1, Telnet = 2 };

void TakeRemote() {
  Session.LocalMode = false;
  Session.ComPort = 0;
}

// An unknown comm type leaves the session as it was, as an unknown port does.
void TakeCommType(const Text255& type, const Text255& handle) {
  const std::optional<std::int32_t> comm = SmallNumber(type);
  if (!comm || *comm > Telnet) return;
  if (*comm == Local) {
    // A BBS that writes comm type 0 for a door on standard input and output
    // puts its caller there; a pipe, a file or nothing is a local session's
    // keys, as with COM0.
    if (StandardInputIsACaller()) {
      TakeRemote();
    } else {
      Session.LocalMode = true;
    }
    return;
  }
  TakeRemote();
  // -1 is no descriptor at all: a BBS that cannot hand one over (ENiGMA)
  // gives the caller on standard input and output.
  if (handle != "-1") SetDropFileLine("DOOR32.SYS", handle.Str());
}

}  // namespace

void ReadDoor32(std::string_view path) {
  OneBased<Text255, 11> lines;
  ReadTrimmedLines(path, "Reading DOOR32.SYS", lines.Items);
  TakeCommType(lines[1], lines[2]);
  Session.BaudText = lines[3];
  // The file names neither the board nor its sysop.
  Session.BoardName = UpperCase(ConfiguredBoardName());
  Session.SysopName = "";
  Session.CallerUserNumber = SmallNumber(lines[5]).value_or(0);
  Session.CallerRealName = lines[6];
  Session.CallerAlias = lines[7];
  Session.SecurityLevel = LowSixteenBits(lines[8]);
  Session.MinutesLeft = HeldToSixteenBits(lines[9]);
  Session.GraphicsMode = lines[10] == "0" ? 0 : 1;
  TakeNodeNumber(lines[11]);
}
