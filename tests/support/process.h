#pragma once

// Runs a program as a child process, the way a BBS starts a door: in a
// directory, with some environment settings, with bytes on standard input.

#include <chrono>
#include <string>
#include <utility>
#include <vector>

struct ProcessResult {
  int ExitCode = -1;  // the exit status, or -1 when a signal ended it
  int Signal = 0;     // the signal that ended it, if any
  bool TimedOut = false;
  std::string Out;
  std::string Err;
};

struct ProcessOptions {
  std::string WorkingDirectory;
  std::vector<std::pair<std::string, std::string>> Environment;  // added to the test's own
  std::string Input;
  std::chrono::milliseconds Timeout{10000};
};

ProcessResult RunProcess(const std::vector<std::string>& arguments, const ProcessOptions& options);

// The directory of the running test program; helper programs are built beside it.
std::string TestProgramDirectory();
