/*
 * Holds the one Session object and resets it to its start values. SetToolkitDefaults carries a few
 * fields across the reset, stamps the start date and time, and then installs ToolkitExitProc
 * together with a user hook.
 */
#include "session/session.h"

#include "platform/runtime.h"
#include "session/end_program.h"
#include "session/format.h"

DoorSession Session;

namespace {

// ToolkitExitProc calls the hook without testing it for null, so the field needs a callable
// function even when there is nothing to do.
void DoNothing() {}

}  // namespace

PString<35> CallerName() { return Session.CallerAlias.Empty() ? Session.CallerRealName : Session.CallerAlias; }

void SetToolkitDefaults() {
  // The display, set by the steps before, and OUTBUFF, whenever it was read,
  // are not defaults.
  const bool outputBuffered = Session.OutputBuffered;
  Cell* const videoBuffer = Session.VideoBuffer;
  const bool snowCheck = Session.SnowCheck;

  // This replaces every field. A value that has to survive must be copied out above and put back
  // below.
  Session = DoorSession{};
  Session.OutputBuffered = outputBuffered;
  Session.VideoBuffer = videoBuffer;
  Session.SnowCheck = snowCheck;

  Session.MinutesLeft = 5;
  Session.ComPort = 0;
  Session.LocalMode = true;
  Session.GraphicsMode = 0;
  Session.LineNumber = "01";
  Session.StartDate = DateText();
  Session.StartTime = TimeText();
  Session.StatusLineOn = false;
  Session.Snoop = true;
  Session.IdleLimit = 5;
  Session.IdleLeft = 5;
  Session.WaitingForKey = false;
  Session.LastMinuteOfDay = 0;
  Session.LastFiveSecondSlot = 0;
  Session.CurrentBackground = OnBlack;
  Session.CurrentForeground = White;
  Session.CurrentBlink = Steady;
  Session.FossilPresent = false;
  Session.StatusPage = 1;

  ExitProc = ToolkitExitProc;
  Session.UserExitHook = DoNothing;
}
