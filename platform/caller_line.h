#pragma once

// Which descriptors carry the caller's line, once the line has bound a port to
// a channel. The sysop's screen, keys and console are never put on them.

// Told by the line when a port is bound to a channel.
void SetCallerLine(int input, int output);

// False until a port is bound; a session without a line counts as local.
bool CallerLineBound();

// True when the descriptor is the caller's line, or the same file or terminal.
bool IsCallerLine(int descriptor);

// The same open file, or the same terminal device.
bool SameFile(int left, int right);

// Whether standard input looks like a caller where nothing says whose it is
// (a DOOR32.SYS of comm type 0, no drop file at all). A BBS that hands a door
// its caller on standard input puts a socket or a terminal there; a sysop
// trying the door from a shell has the terminal there. A socket is always a
// caller. A terminal is the sysop's when it is the door's controlling
// terminal and the door runs on it as a job of an interactive shell, in a
// process group of its own, which is never how a BBS package starts a door.
// A pipe, a file or nothing is not a caller.
bool StandardInputIsACaller();
