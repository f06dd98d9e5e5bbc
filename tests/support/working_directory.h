#pragma once

// Makes a directory the current one for a test and goes back afterwards, for
// the code that uses the current directory as DOS did (drop file, logs).

#include <unistd.h>

#include <stdexcept>
#include <string>

class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::string& path) {
    char previous[4096];
    if (getcwd(previous, sizeof previous) == nullptr) throw std::runtime_error("getcwd failed");
    previous_ = previous;
    if (chdir(path.c_str()) != 0) throw std::runtime_error("chdir failed");
  }
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;
  ~WorkingDirectory() { [[maybe_unused]] const int ignored = chdir(previous_.c_str()); }

 private:
  std::string previous_;
};
