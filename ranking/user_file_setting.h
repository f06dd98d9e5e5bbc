#pragma once

// Which layout the BBS's user file has, as the sysop sets it in the
// environment: VALDREK_USERFILE unset (or empty, which DOS's SET also takes
// for unset) or "2089" for the 2089-byte layout, "tg2" for Telegard 1.7 to
// 2.5. The layout is never guessed from the file's size, so a cut-off file
// still ends with fault 100.

#include <string_view>

#include "ranking/user_file_format.h"

// The format whose setting name this is, compared without regard to case;
// none for a name no format has.
const UserFileFormat* UserFileFormatNamed(std::string_view name);

// The format VALDREK_USERFILE names. An unknown value is one line on the
// sysop's console and the 2089-byte layout; the ranking pass asks once.
const UserFileFormat& UserFileFormatFromEnvironment();
