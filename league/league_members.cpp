/*
 * Turns the members text into a vector whose order matters later: the merge refers to a member by
 * its index and breaks ties by it. The first bad line ends the parse with nothing, while an empty
 * text gives an empty list.
 */
#include "league/league_members.h"

#include "league/league_body.h"

namespace {

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

std::optional<std::vector<LeagueMember>> ParseMembers(std::string_view text, std::string& error) {
  std::vector<LeagueMember> members;
  int number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // Trimming also drops the CR of a CR LF ending.
    const std::string_view line = Trimmed(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Skipped lines count too, so the reported number matches an editor's.
    ++number;
    if (line.empty() || line.front() == '#') continue;
    const std::size_t tab = line.find('\t');
    // The name must come before the TAB: "KEY<TAB>Name" leaves only the key here and is refused as
    // nameless.
    const std::string_view fields = line.substr(0, tab);
    const std::size_t blank = fields.find(' ');
    const std::optional<PublicKey> key = KeyOfText(fields.substr(0, blank));
    const std::string name =
        blank == std::string_view::npos ? std::string() : ShownName(Trimmed(fields.substr(blank + 1)));
    const auto fail = [&](const std::string& reason) {
      error = "line " + std::to_string(number) + ": " + reason;
      return std::nullopt;
    };
    if (!key) return fail("no public key at its start");
    if (name.empty()) return fail("no board's name after the key");
    // Keys must be unique, since a packet finds its member by key; equal names pass.
    for (const LeagueMember& member : members) {
      if (member.Key == *key) return fail("the key of " + member.Name + " once more");
    }
    members.push_back(
        {*key, name, tab == std::string_view::npos ? std::string() : std::string(Trimmed(line.substr(tab + 1)))});
  }
  return members;
}
