#pragma once

// What the drop-file readers share: the file's lines as DOS reads them, the
// numbers and names in them, and the door's own word where a drop file has
// none.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/pstring.h"

// Fills the lines from the file (missing ones empty, a longer line cut to
// 255), then trims each of blanks, trailing first. The note goes to the
// debug log once the file is open; a file that cannot be opened or read is a
// fault.
void ReadTrimmedLines(std::string_view path, const Text255& readingNote, std::span<Text255> lines);

// A decimal whole number that keeps its low 16 bits, 0 when the text is none.
std::int16_t LowSixteenBits(const Text255& text);
// A sysop's 99999 minutes stay a long time rather than wrap into a negative count.
std::int16_t HeldToSixteenBits(const Text255& text);
// A count of seconds as whole minutes, never more time than was given.
std::int16_t HeldMinutesOfSeconds(const Text255& text);
// A number of 0 to 1048575, none when the text is not one.
std::optional<std::int32_t> SmallNumber(const Text255& text);

// The first port name found anywhere in the line decides: COM0 a local
// session, COM1-COM4 that FOSSIL port; none leaves the port as it was.
void TakePort(const Text255& line);

// Node 1 to 99 in two digits for the termination report; any other leaves it.
void TakeNodeNumber(const Text255& line);

// Line 1 of Valdrek.cfg, for drop files that do not name the board; empty
// when it cannot be read (the configuration's own reading reports that).
Text255 ConfiguredBoardName();
