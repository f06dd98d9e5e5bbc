#pragma once

// A user base that cannot be read as the kind named: cut short, foreign,
// corrupt, or held locked by the BBS past a bounded wait. It ends the run
// as the user file's fault, after one line that names the kind and the path.

#include <cstdint>
#include <string>

#include "platform/dos_errors.h"
#include "userbase/user_base_kind.h"

// The line goes to the sysop's console in a call, and into the fault's
// PROG_ERR.LOG entry; the export keeps it for its own line on standard error
// (see KeepUserBaseProblemsQuiet).
[[noreturn]] void FailUserBase(const std::string& problem, std::int16_t fault = DosError::ReadPastEnd);

// The line of the last such end, empty when there was none.
const std::string& LastUserBaseProblem();

// From now on FailUserBase writes nothing to the console.
void KeepUserBaseProblemsQuiet();

// How messages name the base: "the user file PATH", "the WWIV user base PATH".
std::string UserBaseCalled(const UserBaseChoice& choice);
