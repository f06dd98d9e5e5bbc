#include "door/file_ops.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "door/termination.h"
#include "platform/files.h"
#include "terminal/output.h"

namespace {

bool CurrentDirectoryReadable() {
  char path[PATH_MAX];
  return getcwd(path, sizeof path) != nullptr;
}

// What a change into the directory would need: a directory, and search
// permission on it and on the way there.
bool CanEnter(const Text255& directory) {
  const std::string path = ResolveDosPath(directory.View());
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
         faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0;
}

}  // namespace

bool FileExists(const PString<79>& name) { return DirectoryEntryMatches(name.View()); }

Text255 CheckDirectory(const Text255& directory) {
  Text255 checked = directory;
  if (!checked.Empty() && checked[checked.Length() - 1] == '\\') checked.Truncate(checked.Length() - 1);
  if (!CurrentDirectoryReadable()) EndProgram(ExitReason::DirectoryError);
  if (!checked.Empty() && !CanEnter(checked)) {
    // "occured" is misspelt on purpose: the text stands as callers have always seen it.
    SendLine(OnBlack, White, Steady, "A Directory Change error has occured trying to locate");
    SendLine(OnBlack, LightGreen, Steady, checked);
    EndProgram(ExitReason::DirectoryError);
  }
  checked.Append('\\');
  return checked;
}
