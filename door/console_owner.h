#pragma once

// Whose terminal the console is on. Until the drop file has named the port and
// the port's line is open, nobody knows whether the standard streams are the
// sysop's or the caller's, and console text is held (platform/console.h); the
// program driver settles it then.

#include "door/dropfile.h"

// For an end that comes first (a bad RASEM, a missing or unreadable drop
// file, a debug log that cannot be written, a signal): the drop file's port,
// looked at once more, tells whose the standard streams are. The held text
// then goes to the sysop or nowhere, and the sysop's terminal shows the local
// screen, the start-up's lines included.
void SettleConsoleAtEnd(const DropFileOfCall& dropFile);
