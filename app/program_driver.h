#pragma once

// The program's entry: the toolkit, the drop file, the FOSSIL driver, the
// sysop's status line, then title screen, configuration, lists, ranking pass
// and bulletin menu, in that order. Every end goes through the termination
// path; nothing here returns.

#include "platform/node_settings.h"

[[noreturn]] void RunDoor(const NodeSettings& settings);

// Page 1 of the status line, the door's own: the title (and the period of
// the lists shown) and the minutes left in row 24, a credit and the graphics
// mode in row 25.
void StoreStatusTemplates();
