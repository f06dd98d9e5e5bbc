#pragma once

// The one place a user base's problem becomes a call's end: every kind ends
// the same way for the same kind of fault. The runs without a caller are
// handed the problem by their pass and tell it in their own words.

#include <string>

#include "userbase/user_base_problem.h"
#include "userbase/user_source.h"

// A refused base: one line on the console, the line at the end of the
// fault's PROG_ERR.LOG entry, and its fault (100, or 5 for a base held
// locked). A failed call: its fault. A stop
// signal: fault 255, as everywhere. A base not opened is its callers' to
// tell: here it is the open's fault.
[[noreturn]] void EndOnUserBaseProblem(const UserBaseProblem& problem);

// The same for a source that has met a problem; nothing otherwise.
void EndIfUserBaseFailed(const UserSource& users);
