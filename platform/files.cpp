/*
 * Finds the files that DOS paths name on a file system that tells upper from lower case, and
 * opens, matches and appends to them. A path is first walked directory by directory, each
 * component fitted to a spelling on the disk; its last component is then fitted the same way or
 * taken as a wildcard pattern. Opening goes through that resolution, and log entries through the
 * opening. Nothing is remembered between calls, so each one looks at the disk afresh.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/ascii_case.h"
#include "platform/console.h"
#include "platform/dos_errors.h"
#include "platform/retry.h"
#include "platform/runtime.h"

namespace {

// lstat does not follow a symbolic link, so a dangling one still counts as a name that is there.
bool Exists(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0;
}

std::string Join(const std::string& directory, std::string_view name) {
  // An empty directory means the current one; a slash put after it would name the root instead.
  if (directory.empty()) return std::string(name);
  if (directory.back() == '/') return directory + std::string(name);
  return directory + "/" + std::string(name);
}

// Calls visit(name) for the entries of a directory until it returns true.
template <typename Visit>
bool AnyEntry(const std::string& directory, Visit visit) {
  DIR* listing = opendir(directory.empty() ? "." : directory.c_str());
  if (listing == nullptr) return false;
  bool found = false;
  while (const dirent* entry = readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (visit(name)) {
      found = true;
      break;
    }
  }
  closedir(listing);
  return found;
}

// The entry of the directory that spells the name in another case; the least
// such spelling when there are several, so that the choice never varies.
std::optional<std::string> CaseBlindEntry(const std::string& directory, std::string_view name) {
  std::optional<std::string> best;
  AnyEntry(directory, [&](std::string_view entry) {
    // Returning false keeps the scan going to the last entry. Of "Readme.txt" and "README.TXT" the
    // second is chosen, as capitals sort first in ASCII.
    if (SameIgnoringAsciiCase(entry, name) && (!best || entry < *best)) best = std::string(entry);
    return false;
  });
  return best;
}

struct SplitPath {
  std::string Directory;  // resolved, "" for the current directory
  std::string Name;       // last component as given
};

// With /bbs/Logs on the disk, "\BBS\LOGS\Door.log" gives the directory "/bbs/Logs" and the name
// "Door.log". A path that ends in a slash leaves the name empty.
SplitPath ResolveDirectoryPart(std::string_view dosPath) {
  std::string path(dosPath);
  for (char& character : path) {
    if (character == '\\') character = '/';
  }
  SplitPath split;
  std::size_t start = 0;
  if (!path.empty() && path[0] == '/') {
    split.Directory = '/';
    start = 1;
  }
  bool resolving = true;
  while (true) {
    const std::size_t slash = path.find('/', start);
    const std::string component = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (slash == std::string::npos) {
      split.Name = component;
      return split;
    }
    start = slash + 1;
    if (component.empty()) continue;
    std::string next = Join(split.Directory, component);
    // An exact spelling wins over any other and spares reading the directory.
    if (resolving && component != "." && component != ".." && !Exists(next)) {
      if (const auto entry = CaseBlindEntry(split.Directory, component)) {
        next = Join(split.Directory, *entry);
      } else {
        resolving = false;  // below a missing directory nothing can match
      }
    }
    split.Directory = next;
  }
}

// A short write leaves the entry cut: the disk is full, or the file has
// reached the process's size limit.
int ShortWriteError(int descriptor) {
  // With a limit of 4096 bytes, a 200-byte entry for a file of 4000 gets 96 bytes in; the size
  // then equals the limit, which tells this from a full disk.
  rlimit limit{};
  struct stat status {};
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && fstat(descriptor, &status) == 0 &&
      static_cast<rlim_t>(status.st_size) >= limit.rlim_cur) {
    return EFBIG;
  }
  return ENOSPC;
}

// The fault's number alone would not tell the sysop which log failed, nor why.
[[noreturn]] void FailLogWrite(std::string_view dosName, int error, FileAction action) {
  // Unchecked, so that a console refusing the text cannot raise a fault of its own ahead of the
  // log's.
  ConsoleLineUnchecked(std::string(dosName) + " could not be written: " + std::strerror(error));
  RunError(DosCodeFromErrno(error, action));
}

struct AppendFailure {
  int Error = 0;  // none
  FileAction Action = FileAction::Open;
};

// The entry goes out in one appending write, and a short one is not continued. The first step that
// failed is the one reported.
AppendFailure AppendWhole(std::string_view dosName, std::string_view text) {
  const int descriptor = OpenDosFile(dosName, O_WRONLY | O_APPEND | O_CREAT);
  if (descriptor < 0) return {errno, FileAction::Open};
  const ssize_t written = Retried([&] { return write(descriptor, text.data(), text.size()); });
  // Kept now, because the calls below may overwrite errno; the size check must also come before
  // the close, as it needs the descriptor.
  const int writeError = errno;
  const bool whole = written >= 0 && static_cast<std::size_t>(written) == text.size();
  const int shortWriteError = written >= 0 && !whole ? ShortWriteError(descriptor) : 0;
  if (close(descriptor) != 0 && whole) return {errno, FileAction::Close};
  if (written < 0) return {writeError, FileAction::Write};
  if (!whole) return {shortWriteError, FileAction::Write};
  return {};
}

}  // namespace

// When no spelling matches, the path comes back as asked, so a file created through it gets the
// name the caller gave.
std::string ResolveDosPath(std::string_view dosPath) {
  const SplitPath split = ResolveDirectoryPart(dosPath);
  const std::string exact = Join(split.Directory, split.Name);
  if (split.Name.empty() || split.Name == "." || split.Name == ".." || Exists(exact)) return exact;
  if (const auto entry = CaseBlindEntry(split.Directory, split.Name)) return Join(split.Directory, *entry);
  return exact;
}

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  // As in DOS, a final ".*" also fits a name without a dot: "*.*" matches "README" by trying "*"
  // alone.
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" && name.find('.') == std::string_view::npos &&
      WildcardMatch(pattern.substr(0, pattern.size() - 2), name)) {
    return true;
  }
  // Iterative glob with one remembered star: linear enough for file names.
  std::size_t p = 0;
  std::size_t n = 0;
  std::optional<std::size_t> star;
  std::size_t starName = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || AsciiCapital(pattern[p]) == AsciiCapital(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      starName = n;
    } else if (star) {
      // Back to just after the last star, which now swallows one character more. For "a*b" and
      // "acbxb" the star grows from nothing to "cbx" before the final b fits.
      p = *star + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool DirectoryEntryMatches(std::string_view dosPattern) {
  const SplitPath split = ResolveDirectoryPart(dosPattern);
  if (split.Name.find_first_of("?*") == std::string::npos) {
    return !split.Name.empty() && Exists(ResolveDosPath(dosPattern));
  }
  return AnyEntry(split.Directory, [&](std::string_view entry) { return WildcardMatch(split.Name, entry); });
}

int OpenDosFile(std::string_view dosPath, int flags) {
  const std::string path = ResolveDosPath(dosPath);
  return RetriedUntilStopped([&] { return open(path.c_str(), flags | O_CLOEXEC, 0644); });
}

// Opening a directory for reading succeeds on Unix, so it is turned away here rather than at the
// first read.
int OpenDosFileToRead(std::string_view dosPath) {
  const int descriptor = OpenDosFile(dosPath, O_RDONLY);
  struct stat status {};
  if (descriptor >= 0 && fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode)) {
    close(descriptor);
    // Set after the close, which could change errno itself.
    errno = EISDIR;
    return -1;
  }
  return descriptor;
}

void AppendLogEntry(std::string_view dosName, std::string_view text) {
  const AppendFailure failure = AppendWhole(dosName, text);
  if (failure.Error != 0) FailLogWrite(dosName, failure.Error, failure.Action);
}

// False may also mean that part of the entry was written; it stays in the file.
bool AppendLogEntryIfPossible(std::string_view dosName, std::string_view text) {
  return AppendWhole(dosName, text).Error == 0;
}

// "door.log" gives ".", "/door.log" gives "/", and "/bbs/door.log" gives "/bbs". Backslashes are
// not separators here.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The umask can be read only by setting it, so it is put back at once. A mask of 022 gives 0644.
mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}
