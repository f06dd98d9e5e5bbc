#pragma once

// The one pass over the BBS user file: every user offered to the eighteen
// lists, below the title box a short progress display, and in ANSI sessions
// the user number counting up in place (row 10, from column 19) as fast as
// the caller's line carries it, ending on the last user's number.

// Expects InitRankTables to have run. A user file that cannot be opened is
// told on the local screen only, and the lists keep their start contents; a
// record cut short is fault 100.
void RunRankingPass();
