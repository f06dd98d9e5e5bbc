/*
 * Turns settings text into optional values that remember their line numbers. ReadNodeSettings
 * loads the file whole and passes it to ParseNodeSettings, which cuts it into lines and stops at
 * the first one ParseLine rejects. Parsing and lookup share one table of member pointers, so a
 * setting without a row there can be neither set nor found.
 */
#include "platform/node_settings.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "platform/ascii_case.h"
#include "platform/files.h"

namespace {

struct Name {
  std::string_view Text;
  std::optional<NodeValue> NodeSettings::*Value;
};

// The size must equal the number of rows: a spare element would hold an empty Text, which a line
// such as "= x" would match, and a null member pointer.
constexpr std::array<Name, 8> Names{{
    {"userbase", &NodeSettings::UserBase},
    {"history", &NodeSettings::History},
    {"exclude", &NodeSettings::Exclude},
    {"rank-sysop", &NodeSettings::RankSysop},
    {"bbs-name", &NodeSettings::BbsName},
    {"league-file", &NodeSettings::LeagueFile},
    {"league-hub-key", &NodeSettings::LeagueHubKey},
    {"league-packet", &NodeSettings::LeaguePacket},
}};

constexpr std::string_view Blanks = " \t";

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(Blanks);
  if (first == std::string_view::npos) return {};
  // For "  a b " first is 2 and the last non-blank is at 4, so 4 - 2 + 1 keeps three characters.
  return text.substr(first, text.find_last_not_of(Blanks) - first + 1);
}

std::string KnownNames() {
  std::string known;
  for (const Name& name : Names) {
    if (!known.empty()) known += ", ";
    known += name.Text;
  }
  return known;
}

// One line, its line end taken off: empty when it is a comment or blank.
std::string ParseLine(std::string_view line, int number, NodeSettings& settings) {
  const std::string_view text = Trimmed(line);
  if (text.empty() || text.front() == '#' || text.front() == ';') return {};
  const std::string where = settings.File + " line " + std::to_string(number) + ": ";
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) return where + "not a setting (name = value)";
  const std::string_view name = Trimmed(text.substr(0, equals));
  for (const Name& known : Names) {
    if (SameIgnoringAsciiCase(name, known.Text)) {
      // The first "=" splits the line, so a value may contain more of them. A repeated name
      // replaces the earlier value, and "name =" counts as set, with empty text.
      settings.*known.Value = NodeValue{std::string(Trimmed(text.substr(equals + 1))), number};
      return {};
    }
  }
  return where + "no setting is called '" + std::string(name) + "' (" + KnownNames() + ")";
}

}  // namespace

NodeSettingsRead ParseNodeSettings(std::string_view text, std::string_view file) {
  NodeSettingsRead read;
  read.Settings.File = std::string(file);
  int number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without "\n" was taken whole above; emptying the text ends the loop.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    read.Error = ParseLine(line, ++number, read.Settings);
    if (!read.Error.empty()) return read;
  }
  return read;
}

NodeSettingsRead ReadNodeSettings() {
  // Resolved before the open, so that errno below is still the one the open left.
  const std::string file = ResolveDosPath(NodeSettingsName);
  const int descriptor = OpenDosFileToRead(NodeSettingsName);
  if (descriptor < 0) {
    NodeSettingsRead none;
    if (errno != ENOENT) none.Error = file + ": " + std::strerror(errno);
    return none;
  }
  std::string text;
  std::array<char, 4096> buffer{};
  for (;;) {
    const ssize_t got = read(descriptor, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // Kept before close, which may change errno.
      const int error = got < 0 ? errno : 0;
      close(descriptor);
      if (error != 0) return {{}, file + ": " + std::strerror(error)};
      break;
    }
    text.append(buffer.data(), static_cast<std::size_t>(got));
  }
  return ParseNodeSettings(text, file);
}

// The reference points into the settings passed in, so they must outlive it. Unlike in ParseLine,
// the case of the name counts here.
const std::optional<NodeValue>& NodeValueNamed(const NodeSettings& settings, std::string_view name) {
  static const std::optional<NodeValue> none;
  for (const Name& known : Names) {
    if (known.Text == name) return settings.*known.Value;
  }
  return none;
}

std::string WhereSet(const NodeSettings& settings, const NodeValue& value) {
  return settings.File + " line " + std::to_string(value.Line);
}
