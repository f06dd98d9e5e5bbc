#pragma once

// The one record of the call and of the toolkit's running state. Every part
// reads and writes the module-level Session directly; nothing copies it.

#include <cstdint>

#include "localscreen/video_memory.h"
#include "platform/colours.h"
#include "platform/one_based.h"
#include "platform/pstring.h"

struct DoorSession {
  // The call, as the drop file gives it.
  PString<255> BoardName;
  PString<35> SysopName;
  PString<35> BaudText;
  std::int16_t SecurityLevel = 0;
  std::int16_t MinutesLeft = 0;
  std::uint8_t ComPort = 0;  // 0 = COM1 .. 3 = COM4
  bool LocalMode = false;
  std::uint8_t GraphicsMode = 0;  // 0 plain text, 1 ANSI
  // The caller as DOOR32.SYS and DOOR.SYS name them; the door has always
  // read DORINFOn.DEF without its caller lines, and so leaves these empty.
  PString<35> CallerAlias;
  PString<35> CallerRealName;
  // Who the caller is among the BBS's users, for their standing alone: the
  // user number DOOR32.SYS or DOOR.SYS gives (0: none), and the first and
  // last name of a DORINFOn.DEF, which nothing else shows.
  std::int32_t CallerUserNumber = 0;
  PString<71> DorinfoCallerName;

  // Identity and time stamps.
  PString<2> LineNumber;
  PString<20> StartDate;
  PString<10> StartTime;

  // Switches and settings.
  bool DebugLog = false;
  bool StatusLineOn = false;
  bool OutputBuffered = false;
  bool Snoop = false;
  std::uint8_t IdleLimit = 0;

  // Running state.
  std::uint8_t IdleLeft = 0;
  bool WaitingForKey = false;
  std::int16_t LastMinuteOfDay = 0;
  std::int16_t LastFiveSecondSlot = 0;
  Background CurrentBackground = OnBlack;
  Foreground CurrentForeground = Black;
  Blink CurrentBlink = Steady;
  bool FossilPresent = false;
  bool ShareLoaded = false;
  std::uint8_t StatusPage = 0;
  OneBased<PString<78>, 10> StatusTop;
  OneBased<PString<78>, 10> StatusBottom;
  void (*UserExitHook)() = nullptr;
  Cell* VideoBuffer = nullptr;
  bool SnowCheck = false;
};

// Zero and empty at program load, like every Pascal global.
extern DoorSession Session;

// The caller as the status bar and the error log name them: the alias, or
// the real name when there is none; empty when the drop file names nobody.
PString<35> CallerName();

// The toolkit start-up's defaults, after the display and the line and before
// the environment: every default, the start stamps from the clock, and the
// exit path armed with a do-nothing user hook.
void SetToolkitDefaults();
