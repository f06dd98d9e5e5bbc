#pragma once

// The program's termination report, which the exit procedure runs at every
// end (the sequence is in session/end_program.h): the console lines, the
// PROG_ERR.LOG entry and the exit code.

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "door/dropfile.h"
#include "platform/pstring.h"
#include "session/end_program.h"

// The reason's short text as a console line; every reason but 0 then ends the
// program at once with exit code 0.
void ShowExitReason(ExitReason reason);
// The same for a reason other than 0, where the caller cannot go on.
[[noreturn]] void EndWithExitReason(ExitReason reason);

Text255 ExitReasonText(ExitReason reason);
Text255 RunErrorText(std::int16_t code);
PString<4> HexWord(std::uint16_t value);

// The program's report; StartToolkit installs it as Session.UserExitHook.
void WriteTerminationReport();

// Installs the report for a call on this drop file. An end comes from
// anywhere, so the report keeps the file itself: the one the reason of a
// missing drop file names, and the one an early end looks at to tell whose
// the standard streams are.
void ArmTerminationReport(DropFileOfCall dropFile);

// An entry for a problem the call goes on after, in the form of the others:
// the date line, the heading ("History Not Kept"), the node and the words
// (cut to a line of 255 characters). Not shown on the console, which is the
// sysop's screen during a call; a log that cannot take it does not end the
// call, which ends as it would have.
void LogNotice(std::string_view heading, std::initializer_list<std::string_view> lines);

// What the fault about to come was, in words (a user base of another kind, a
// file cut short): one more line at the end of its PROG_ERR.LOG entry, which
// a fault's number alone never explained.
void LogWithNextFault(std::string_view cause);
