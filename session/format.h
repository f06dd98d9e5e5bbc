#pragma once

// Fixed-format texts of the clock and the field helpers of the status line.

#include "platform/pstring.h"

PString<8> TimeText();  // HH:MM:SS
PString<8> DateText();  // MM-DD-YY

Text255 LeftPart(const Text255& text, int count);
Text255 PadRight(const Text255& text, int width);
Text255 FirstWords(const Text255& text, int count);
