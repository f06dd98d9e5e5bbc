#pragma once

// valdrek --export DIR: the lists ranked once, with no caller and no drop
// file, and written into DIR for the BBS's nightly event or cron: for every
// list rankNN.ans (the bulletin as an ANSI caller receives it, without the
// key bar) and rankNN.asc (as a plain-text caller receives it), then
// index.html and lists.json. Every file is replaced whole or not at all; a
// failed export leaves the files of the last one as they were.

#include <string>

namespace ExportExit {
constexpr int Done = 0;
constexpr int Stopped = 1;       // a signal, or a fault of the program itself
constexpr int BadConfig = 3;     // Valdrek.cfg missing, unreadable, or broken
constexpr int BadUserFile = 4;   // the user file missing, unreadable, or cut short
constexpr int BadDirectory = 5;  // DIR missing, not a directory, or not writable
constexpr int WriteFailed = 6;   // a file could not be written whole: a full disk
// A usage error of --export is the command line's: EX_USAGE (64), as a call's.
}  // namespace ExportExit

// Ranks and writes; one line on standard error and the exit code when it
// fails. Reads Valdrek.cfg in the working directory, and VALDREK_USERFILE as
// a call does.
int RunExport(const std::string& directory);
