#pragma once

// Directory look-ups of the toolkit.

#include "platform/pstring.h"

// True when a directory search for the name (cut to 79 characters) finds an
// entry of any kind; DOS wildcards match.
bool FileExists(const PString<79>& name);

// The directory with exactly one trailing backslash ("\" for an empty one),
// once it is known that it can be entered; otherwise the caller is told and
// the session ends with reason 6. The current directory never changes.
Text255 CheckDirectory(const Text255& directory);
