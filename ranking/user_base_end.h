#pragma once

// The one place a user base's problem becomes the run's end: every kind
// ends the same way for the same kind of fault.

#include <string>

#include "userbase/user_base_problem.h"
#include "userbase/user_source.h"

// A refused base: one line on the console (but in a run that keeps them
// quiet), the line at the end of the fault's PROG_ERR.LOG entry, and its
// fault (100, or 5 for a base held locked). A failed call: its fault. A stop
// signal: fault 255, as everywhere. A base not opened is its callers' to
// tell: here it is the open's fault.
[[noreturn]] void EndOnUserBaseProblem(const UserBaseProblem& problem);

// The same for a source that has met a problem; nothing otherwise.
void EndIfUserBaseFailed(const UserSource& users);

// The line of the last refused base's end, empty when there was none.
const std::string& LastUserBaseProblem();

// From now on a refused base writes nothing to the console (the export
// tells it on standard error itself).
void KeepUserBaseProblemsQuiet();
