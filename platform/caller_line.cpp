/*
 * Remembers the descriptors the line was bound to and tells whether another descriptor leads to
 * the same place. The comparison goes by what is open behind the numbers, so a duplicate of the
 * caller's descriptor is recognised too.
 */
#include "platform/caller_line.h"

#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

struct LineDescriptors {
  bool Bound = false;
  int Input = -1;
  int Output = -1;
};

LineDescriptors line;

}  // namespace

void SetCallerLine(int input, int output) { line = {true, input, output}; }

bool CallerLineBound() { return line.Bound; }

bool IsCallerLine(int descriptor) {
  return line.Bound && (SameFile(descriptor, line.Input) || SameFile(descriptor, line.Output));
}

bool SameFile(int left, int right) {
  struct stat first {
  }, second{};
  if (left < 0 || right < 0 || fstat(left, &first) != 0 || fstat(right, &second) != 0) return false;
  // Two device nodes for one terminal differ in inode but share the device number.
  if (S_ISCHR(first.st_mode) && S_ISCHR(second.st_mode)) return first.st_rdev == second.st_rdev;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool StandardInputIsACaller() {
  struct stat status {};
  if (fstat(STDIN_FILENO, &status) != 0) return false;
  if (S_ISSOCK(status.st_mode)) return true;
  if (!isatty(STDIN_FILENO)) return false;
  const pid_t session = getsid(0);
  // Without a controlling terminal here tcgetsid gives -1, which never equals the session, so the
  // terminal counts as a caller's.
  const bool sysopsTerminal = tcgetsid(STDIN_FILENO) == session && getpgrp() != session;
  return !sysopsTerminal;
}
