#pragma once

// The exclusion list: names that no list of any period ranks, such as the
// sysop's second account or a bot's, and that the history does not follow.
// A text file named by VALDREK_EXCLUDE or --exclude, one name a line, each
// compared with the whole of a user's name without regard to case (the
// letters of ASCII and the accented ones of Latin-1) or to blanks at either
// end; blank lines are skipped. A line is UTF-8, or code page 437 where it is
// no valid UTF-8, as a DOS editor leaves it.

#include <optional>
#include <string>

#include "userbase/user_record.h"

// Reads the list at the path the settings give; true, with an empty list,
// when none is set. False, with the problem's words, when the file cannot be read or is no
// text file (a directory, a device, more than a megabyte): the list is then
// empty.
bool LoadExclusionList(const std::optional<std::string>& path, std::string& problem);

// True for a user whose name is on the list.
bool IsExcluded(const UserRecord& user);
