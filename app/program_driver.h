#pragma once

// The program's entry: the toolkit, the drop file, the FOSSIL driver, the
// sysop's status line, then title screen, configuration, lists, ranking pass
// and bulletin menu, in that order. Every end goes through the termination
// path; nothing here returns.

#include "ranking/run_settings.h"

[[noreturn]] void RunDoor(const RunSettings& settings);
