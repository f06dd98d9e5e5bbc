#pragma once

// Every text the door shows: to the caller through the FOSSIL port (unless the
// session is local) and to the local screen, in PC colours that become ANSI
// sequences for an ANSI caller and are dropped for a plain-text one. Every
// write takes background, foreground and blink (platform/colours.h) before
// its text. Caller writes run the session clock before and after their text.

#include <cstdint>
#include <string_view>

#include "platform/colours.h"
#include "platform/pstring.h"
#include "platform/screen_position.h"

// The line end EmitText adds: exactly "CrLf" appends CR LF, any other text nothing.
using LineEndMode = PString<8>;
inline constexpr std::string_view CrLf = "CrLf";
inline constexpr std::string_view NoCrLf = "NoCrLf";

void SendLine(Background background, Foreground foreground, Blink blink, const Text255& text);
void SendText(Background background, Foreground foreground, Blink blink, const Text255& text);
void EmitText(const Text255& text, const LineEndMode& lineEnd, Background background, Foreground foreground,
              Blink blink);

// A line on the local screen only; an ANSI caller gets the colour sequences
// around it and so ends in the colour of the last caller write.
void LocalLine(Background background, Foreground foreground, Blink blink, const Text255& text);

void SetColour(Background background, Foreground foreground, Blink blink);  // ANSI sessions only
void NewLine();
void ClearScreen();
void GotoRowCol(Row row, Column column);  // ANSI sessions only, within 25 x 80
void KeepAboveStatusLine();
