#pragma once

// Directory look-ups of the toolkit.

#include "platform/pstring.h"

// True when a directory search for the name (cut to 79 characters) finds an
// entry of any kind; DOS wildcards match.
bool FileExists(const PString<79>& name);
