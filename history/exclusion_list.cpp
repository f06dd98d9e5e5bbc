/*
 * Keeps one set of folded names for the whole process and answers whether a user's name is in it.
 * Loading reads the file whole, splits it at line feeds, brings each line to UTF-8 and folds it
 * into a key. A lookup puts the user's name through the same folding, so a change to Folded
 * changes both sides together. Loading has to come first: until then the set is empty and no user
 * is excluded.
 */
#include "history/exclusion_list.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_set>

#include "platform/ascii_case.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/retry.h"

namespace {

constexpr off_t LargestList = 1 << 20;

std::unordered_set<std::string> excluded;

// Judges by shape: each lead byte gives a length of 1 to 4, and the bytes that follow it must
// start with the bits 10. Empty text passes.
bool IsValidUtf8(std::string_view text) {
  std::size_t index = 0;
  while (index < text.size()) {
    const auto lead = static_cast<unsigned char>(text[index]);
    const std::size_t length = lead < 0x80           ? 1
                               : (lead >> 5) == 0x6  ? 2
                               : (lead >> 4) == 0xE  ? 3
                               : (lead >> 3) == 0x1E ? 4
                                                     : 0;
    if (length == 0 || index + length > text.size()) return false;
    for (std::size_t follow = 1; follow < length; ++follow) {
      if ((static_cast<unsigned char>(text[index + follow]) >> 6) != 0x2) return false;
    }
    index += length;
  }
  return true;
}

std::string_view TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The name as the list compares it: capitals for small letters, in ASCII and
// in Latin-1's accented letters (U+00E0-U+00FE but the division sign).
std::string& Folded(std::string_view utf8, std::string& key) {
  key.clear();
  const std::string_view name = TrimBlanks(utf8);
  for (std::size_t index = 0; index < name.size(); ++index) {
    const char character = name[index];
    key += AsciiCapital(character);
    if (character == '\xC3' && index + 1 < name.size()) {
      const auto next = static_cast<unsigned char>(name[++index]);
      // é, C3 A9, becomes C3 89, as the capital lies 0x20 lower. B7 is the division sign and BF
      // (ÿ) has its capital outside this block, so both stay as they are.
      key += static_cast<char>(next >= 0xA0 && next <= 0xBE && next != 0xB7 ? next - 0x20 : next);
    }
  }
  return key;
}

std::string Cp437Name(std::string_view cp437) {
  std::string utf8;
  for (const char character : cp437) {
    std::uint8_t bytes[MaxUtf8Bytes];
    utf8.append(reinterpret_cast<const char*>(bytes), Cp437ToUtf8(static_cast<std::uint8_t>(character), bytes));
  }
  return utf8;
}

bool ReadWhole(int descriptor, const std::string& path, std::string& text, std::string& problem) {
  struct stat status {};
  if (fstat(descriptor, &status) != 0) {
    problem = path + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISREG(status.st_mode)) {
    problem = path + " is not a file of names";
    return false;
  }
  if (status.st_size > LargestList) {
    problem = path + " is larger than a megabyte, too large for a list of names";
    return false;
  }
  // The size is the one fstat saw: bytes added later are not read, and a file that shrank
  // meanwhile ends the loop with a count of zero and is cut to what came.
  text.resize(static_cast<std::size_t>(status.st_size));
  std::size_t filled = 0;
  while (filled < text.size()) {
    const ssize_t count = Retried([&] { return read(descriptor, text.data() + filled, text.size() - filled); });
    if (count < 0) {
      problem = path + ": " + std::strerror(errno);
      return false;
    }
    if (count == 0) break;
    filled += static_cast<std::size_t>(count);
  }
  text.resize(filled);
  return true;
}

}  // namespace

bool LoadExclusionList(const std::optional<std::string>& path, std::string& problem) {
  // Emptied before anything can fail, so that a failed load leaves no names of an earlier list.
  excluded.clear();
  if (!path) return true;
  // Not blocking, so that a FIFO named by mistake is refused rather than waited on.
  const int descriptor = OpenDosFile(*path, O_RDONLY | O_NONBLOCK);
  if (descriptor < 0) {
    problem = *path + ": " + std::strerror(errno);
    return false;
  }
  std::string text;
  const bool read = ReadWhole(descriptor, *path, text, problem);
  close(descriptor);
  if (!read) return false;
  std::string_view rest = text;
  if (rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);
  // DOS editors end a text file with Ctrl-Z.
  if (rest.ends_with('\x1A')) rest.remove_suffix(1);
  std::string key;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    // Chosen line by line, so one file may mix the two encodings. A lone 0x82 is no lead byte, so
    // its line is read as code page 437, where it is é, and gives the same key as C3 A9.
    const std::string name = IsValidUtf8(line) ? std::string(line) : Cp437Name(line);
    if (!Folded(name, key).empty()) excluded.insert(key);
  }
  return true;
}

bool IsExcluded(const UserRecord& user) {
  if (excluded.empty()) return false;
  static std::string key;
  const std::string name = user.Utf8Name.Empty() ? Cp437Name(user.Name.View()) : user.Utf8Name.Str();
  return excluded.contains(Folded(name, key));
}
