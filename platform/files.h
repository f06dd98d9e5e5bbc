#pragma once

// Files the DOS way on a Linux file system: names are case-blind, "\" separates
// directories as "/" does, and a failure nobody tests is a fault with its DOS
// number.

#include <sys/types.h>

#include <string>
#include <string_view>

// The name on disk for a DOS-style name: every component is matched without
// regard to case. A component that matches nothing keeps the spelling given,
// so a new file is created as the door spells it.
std::string ResolveDosPath(std::string_view dosPath);

// True when an entry of any kind matches; the last component may hold the DOS
// wildcards "?" (one character) and "*" (any run), and "NAME.*" also matches a
// NAME without extension.
bool DirectoryEntryMatches(std::string_view dosPattern);

// Case-blind DOS wildcard match of one file name.
bool WildcardMatch(std::string_view pattern, std::string_view name);

// The folder a file's path names ("." for a bare name).
std::string FolderOf(const std::string& path);

// The mode a new file gets under the program's umask, for files made by
// mkstemp (whose own mode is for secrets) or kept for others to read.
mode_t NewFileMode();

// open(2) on the resolved name; -1 with errno set on failure.
int OpenDosFile(std::string_view dosPath, int flags);

// The same, read-only, for a file to read through: DOS cannot open a
// directory as a file, so a directory fails with EISDIR.
int OpenDosFileToRead(std::string_view dosPath);

// Appends the text to the log file (created when missing) with one write, so
// that entries of nodes logging at once never interleave. A failure is a fault.
void AppendLogEntry(std::string_view dosName, std::string_view text);

// The same for an entry the run goes on after: a failure is only false.
bool AppendLogEntryIfPossible(std::string_view dosName, std::string_view text);
