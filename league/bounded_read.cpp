/*
 * Opens a path without waiting, refuses whatever is not a regular file, then reads it in blocks
 * until its end or until it passes the limit. A failure returns nothing and leaves the reason in
 * error.
 */
#include "league/bounded_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

struct Descriptor {
  int Number;
  ~Descriptor() {
    if (Number >= 0) close(Number);
  }
};

}  // namespace

std::optional<std::string> ReadBounded(const std::string& path, std::size_t limit, std::string& error) {
  // Non-blocking, so that a FIFO put in its place opens at once rather than waits.
  const Descriptor file{open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
  if (file.Number < 0) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  struct stat status {};
  // Asked of the open descriptor, not of the path, so the file checked is the file read.
  if (fstat(file.Number, &status) != 0 || !S_ISREG(status.st_mode)) {
    error = "not a regular file";
    return std::nullopt;
  }
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(file.Number, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = std::strerror(errno);
      return std::nullopt;
    }
    if (got == 0) return bytes;
    // Tested before the append, so bytes never outgrows limit; a file of exactly limit bytes
    // passes.
    if (bytes.size() + static_cast<std::size_t>(got) > limit) {
      error = "larger than " + std::to_string(limit) + " bytes";
      return std::nullopt;
    }
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
}
