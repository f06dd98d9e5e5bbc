// DOOR32.SYS, revision 1: comm type, handle, speed, the BBS software, the
// user's record, real name and handle, security level, minutes left,
// emulation and node, one a line.

#include "door/drop_lines.h"
#include "door/dropfile.h"
#include "line/call_line.h"
#include "platform/ascii_case.h"
#include "platform/caller_line.h"
#include "platform/one_based.h"
#include "session/session.h"
#include "session/text_ops.h"

namespace {

enum CommType { Local = 0, Serial = 1, Telnet = 2 };

// What a BBS, named on line 4 ("WWIV 5.9.0", "Synchronet BBS for Linux  Version
// 3.22a"), writes otherwise than the file's first writers did. WWIV writes
// the time left in seconds; Synchronet hands over its own loopback socket,
// speaking telnet to the caller itself.
struct BbsWay {
  std::string_view Name;
  bool TimeLeftInSeconds;
  bool PlainSocket;
};
constexpr BbsWay BbsWays[] = {{"WWIV", true, false}, {"Synchronet", false, true}};
constexpr BbsWay UsualWay{"", false, false};

const BbsWay& WayOf(const Text255& software) {
  for (const BbsWay& way : BbsWays) {
    const std::string_view name = software.View().substr(0, way.Name.size());
    const bool wordEnds = software.View().size() == name.size() || software.View()[name.size()] == ' ';
    if (name.size() == way.Name.size() && SameIgnoringAsciiCase(name, way.Name) && wordEnds) return way;
  }
  return UsualWay;
}

void TakeRemote() {
  Session.LocalMode = false;
  Session.ComPort = 0;
}

// An unknown comm type leaves the session as it was, as an unknown port does.
// The handle the file hands over, if any.
std::optional<DropFileLine> TakeCommType(const Text255& type, const Text255& handle, const BbsWay& way) {
  const std::optional<std::int32_t> comm = SmallNumber(type);
  if (!comm || *comm > Telnet) return std::nullopt;
  if (*comm == Local) {
    // A BBS that writes comm type 0 for a door on standard input and output
    // puts its caller there; a pipe, a file or nothing is a local session's
    // keys, as with COM0.
    if (StandardInputIsACaller()) {
      TakeRemote();
    } else {
      Session.LocalMode = true;
    }
    return std::nullopt;
  }
  TakeRemote();
  // -1 is no descriptor at all: a BBS that cannot hand one over (ENiGMA)
  // gives the caller on standard input and output.
  if (handle == "-1") return std::nullopt;
  return DropFileLine{"DOOR32.SYS", handle.Str(), way.PlainSocket ? SocketCoding::Plain : SocketCoding::Telnet};
}

}  // namespace

std::optional<DropFileLine> ReadDoor32(std::string_view path) {
  OneBased<Text255, 11> lines;
  ReadTrimmedLines(path, "Reading DOOR32.SYS", lines.Items);
  const BbsWay& way = WayOf(lines[4]);
  std::optional<DropFileLine> handedOver = TakeCommType(lines[1], lines[2], way);
  Session.BaudText = lines[3];
  // The file names neither the board nor its sysop.
  Session.BoardName = UpperCase(ConfiguredBoardName());
  Session.SysopName = "";
  Session.CallerUserNumber = SmallNumber(lines[5]).value_or(0);
  Session.CallerRealName = lines[6];
  Session.CallerAlias = lines[7];
  Session.SecurityLevel = LowSixteenBits(lines[8]);
  Session.MinutesLeft = way.TimeLeftInSeconds ? HeldMinutesOfSeconds(lines[9]) : HeldToSixteenBits(lines[9]);
  Session.GraphicsMode = lines[10] == "0" ? 0 : 1;
  TakeNodeNumber(lines[11]);
  return handedOver;
}
