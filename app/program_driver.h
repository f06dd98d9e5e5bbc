#pragma once

// The program's entry: the toolkit, the drop file, the FOSSIL driver, the
// sysop's status line, then title screen, configuration, lists, ranking pass
// and bulletin menu, in that order. Every end goes through the termination
// path; nothing here returns. With a league the settings name, whose
// signature holds, the menu offers its lists.

#include <optional>
#include <string>

#include "door/dropfile.h"
#include "ranking/run_settings.h"

// The call on this drop file, on the line --line names (none: the usual
// sources of FOSSIL_COMn).
[[noreturn]] void RunDoor(const RunSettings& settings, const DropFileOfCall& dropFile,
                          const std::optional<std::string>& line);
