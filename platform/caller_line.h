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
