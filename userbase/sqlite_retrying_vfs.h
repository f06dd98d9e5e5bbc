#pragma once

// SQLite makes its fsync calls itself, past the system calls a VFS lets us
// set: a VFS of the door's own, the process's default from the first
// connection on, hands everything to the unix VFS and makes a sync that a
// signal cut short (EINTR) again, as the door's own calls are.
void UseSyncRetryingVfs();
