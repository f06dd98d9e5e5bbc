#pragma once

// The bytes a caller receives for a bulletin, made by the bulletin screens
// themselves: a remote session as the program driver leaves it (status line
// shown), on a line that keeps what it is sent. The export writes them into
// files.

#include <string>

// List 1-18 without its key bar, for an ANSI caller or a plain-text one.
std::string CallerBytesOfBulletin(int listNumber, bool ansi);
