#pragma once

// The BBS's drop file DORINFO1.DEF: what the BBS says of the call, read once
// into the session record before anything reaches the caller.

// Fills the call fields and status page 2; a missing file ends the session
// with reason 4.
void GetDorinfo();
