#pragma once

// Runs ranking_probe in a directory of the test's own.

#include <string>
#include <utility>
#include <vector>

#include "tests/support/process.h"

// The user file's layout is the default unless the test sets VALDREK_USERFILE,
// whatever the environment the tests run in.
inline ProcessResult RunProbe(const std::vector<std::string>& arguments, const std::string& directory,
                              const std::vector<std::pair<std::string, std::string>>& environment = {}) {
  std::vector<std::string> argv{RANKING_PROBE_PATH};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  ProcessOptions options;
  options.WorkingDirectory = directory;
  options.Environment = {{"ASAN_OPTIONS", "detect_leaks=0:allow_user_segv_handler=1:handle_abort=0"},
                         {"VALDREK_USERFILE", ""}};
  options.Environment.insert(options.Environment.end(), environment.begin(), environment.end());
  return RunProcess(argv, options);
}
