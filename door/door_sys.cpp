// DOOR.SYS, the 52-line GAP file; of its lines the door reads the port, the
// speed, the node, the caller's real name, the security level, the minutes
// left, the user's record number, the graphics, the sysop's name and the
// caller's alias.

#include "door/drop_lines.h"
#include "door/dropfile.h"
#include "platform/one_based.h"
#include "session/session.h"
#include "session/text_ops.h"

void ReadDoorSys(std::string_view path) {
  OneBased<Text255, 36> lines;
  ReadTrimmedLines(path, "Reading DOOR.SYS", lines.Items);
  TakePort(lines[1]);
  Session.BaudText = lines[2];
  TakeNodeNumber(lines[4]);
  Session.CallerRealName = lines[10];
  Session.SecurityLevel = LowSixteenBits(lines[15]);
  Session.MinutesLeft = HeldToSixteenBits(lines[19]);
  Session.GraphicsMode = lines[20] == "NG" ? 0 : 1;
  Session.SysopName = ProperCase(lines[35]);
  Session.CallerAlias = lines[36];
  Session.CallerUserNumber = SmallNumber(lines[26]).value_or(0);
  // The file does not name the board.
  Session.BoardName = UpperCase(ConfiguredBoardName());
}
