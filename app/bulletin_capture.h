#pragma once

// The bytes a caller receives for a bulletin, made by the bulletin screens
// themselves: a remote session as the program driver leaves it (status line
// shown), on a line that keeps what it is sent. The export writes them into
// files.

#include <string>

#include "app/shown_lists.h"
#include "userbase/user_base_kind.h"

// List 1-18 of the lists shown, without its key bar, for an ANSI caller or a
// plain-text one, after the menu of the kind ranked.
std::string CallerBytesOfBulletin(int listNumber, bool ansi, UserBaseKind ranked, const ShownLists& shown = {});
