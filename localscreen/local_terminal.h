#pragma once

// The sysop's terminal: where the local screen is shown and the local keys
// come from. The screen is shown on the console's descriptor when that is an
// interactive terminal and not the caller's line; the keys come from that
// terminal, or in a session without a line from standard input. The terminal
// is taken at the first refresh or key read, switched to raw input for the
// run, and handed back at every end (a release step). It is never the
// caller's line (platform/caller_line.h).

// Makes the local screen the console's mirror (platform/console.h), as the
// DOS console was the local screen.
void ShowConsoleOnLocalScreen();

// Rows 24 and 25 are the status bar while shown() holds: a terminal of fewer
// than 25 rows then keeps them at its bottom (localscreen/terminal_view.h).
void KeepStatusBarAtTheBottomWhile(bool (*shown)());

// Shows on the sysop's terminal what changed on the local screen, all of it
// afresh after the terminal was resized. The key wait calls it before every
// wait, and a resize wakes the wait; every end paints once more.
void RefreshLocalScreen();

// True while the local screen is shown on the console's terminal; console
// text then reaches that terminal through the screen.
bool LocalScreenShown();

// The descriptor local keys are read from, -1 when there is none.
int LocalKeysDescriptor();
// The keys' descriptor ended (end of input, the terminal gone): no more keys.
void EndLocalKeys();
