#pragma once

// The sysop's optional debug log, KQ_Debug.Log in the current directory,
// switched on by KQ_DEBUG=ON at start-up.

#include "platform/pstring.h"

// One dated line when DebugLog is on; nothing otherwise.
void LogDebug(const Text255& message);
