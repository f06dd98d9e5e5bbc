#pragma once

// Every text the door shows: to the caller through the FOSSIL port (unless the
// session is local) and to the local screen, in PC colours that become ANSI
// sequences for an ANSI caller and are dropped for a plain-text one. Every
// write takes background (0-7), foreground (0-15) and blink (0 or 1) before
// its text. Caller writes run the session clock before and after their text.

#include <cstdint>
#include <string_view>

#include "platform/colour_map.h"
#include "platform/pstring.h"

// The line end EmitText adds: exactly "CrLf" appends CR LF, any other text nothing.
using LineEndMode = PString<8>;
inline constexpr std::string_view CrLf = "CrLf";
inline constexpr std::string_view NoCrLf = "NoCrLf";

void SendLine(std::uint8_t background, std::uint8_t foreground, std::uint8_t blink, const Text255& text);
void SendText(std::uint8_t background, std::uint8_t foreground, std::uint8_t blink, const Text255& text);
void EmitText(const Text255& text, const LineEndMode& lineEnd, std::uint8_t background, std::uint8_t foreground,
              std::uint8_t blink);

// A line on the local screen only; an ANSI caller gets the colour sequences
// around it and so ends in the colour of the last caller write.
void LocalLine(std::uint8_t background, std::uint8_t foreground, std::uint8_t blink, const Text255& text);

void SetColour(std::uint8_t background, std::uint8_t foreground, std::uint8_t blink);  // ANSI sessions only
void NewLine();
void ClearScreen();
void GotoRowCol(std::uint8_t row, std::uint8_t column);  // ANSI sessions only, within 25 x 80
void KeepAboveStatusLine();
