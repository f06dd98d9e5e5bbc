#pragma once

// Runs ranking_probe in a directory of the test's own.

#include <string>
#include <vector>

#include "tests/support/process.h"

inline ProcessResult RunProbe(const std::vector<std::string>& arguments, const std::string& directory) {
  std::vector<std::string> argv{TestProgramDirectory() + "/ranking_probe"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  ProcessOptions options;
  options.WorkingDirectory = directory;
  options.Environment = {{"ASAN_OPTIONS", "detect_leaks=0:allow_user_segv_handler=1:handle_abort=0"}};
  return RunProcess(argv, options);
}
