#pragma once

// A user base that cannot be read as the kind named: cut short, foreign,
// corrupt, or held locked by the BBS past a bounded wait. It ends the run
// as the user file's fault, after one line that names the kind and the path.

#include <cstdint>
#include <string>

#include "platform/dos_errors.h"

// The line goes to the sysop's console in a call; the export keeps it for
// its own line on standard error (see KeepUserBaseProblemsQuiet).
[[noreturn]] void FailUserBase(const std::string& problem, std::int16_t fault = DosError::ReadPastEnd);

// Keeps the line for the export without telling the console: for a fault
// that a call has always shown by its number alone, such as a cut-off
// Telegard file.
void NoteUserBaseProblem(const std::string& problem);

// The line of the last such end, empty when there was none.
const std::string& LastUserBaseProblem();

// From now on FailUserBase writes nothing to the console.
void KeepUserBaseProblemsQuiet();
