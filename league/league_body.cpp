/*
 * Converts between ranked lists and the body a league file carries, and writes that body as JSON.
 * ScopesOf turns a board's lists into scopes, passing each name through Printable so that no
 * control code or reordering character reaches them. BodyJson writes a body with its scopes out,
 * and ListSetOf turns a body back into lists for display, with names in both CP437 and UTF-8. List
 * n stands at n in the rank tables but at n - 1 in a scope, and both directions shift it.
 */
#include "league/league_body.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/cp437.h"

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view AllTimeKey = "all";

std::string_view ScopeKey(std::optional<Period> period) { return period ? PeriodKey(*period) : AllTimeKey; }

// Bidirectional embeddings, overrides and isolates reorder what follows them on a page.
bool Reorders(char32_t character) {
  return (character >= 0x202A && character <= 0x202E) || (character >= 0x2066 && character <= 0x2069);
}

bool IsControl(char32_t character) { return character < 0x20 || (character >= 0x7F && character <= 0x9F); }

Json ListJson(const LeagueList& list, int number, BodyKind kind) {
  Json entries = Json::array();
  for (const LeagueEntry& entry : list.Entries) entries.push_back(Json::array({entry.Name, entry.Value}));
  Json json = {{"number", number}, {"kept", list.Kept}, {"entries", entries}};
  if (kind == BodyKind::League) json["counted"] = list.Counted;
  return json;
}

// Places count from 1 in a RankList and from 0 in the entries, so Entries[0] goes to Names[1].
// Entries past RankedEntries are dropped, and Taken ends at the last place filled. Later places
// are left as they were, so the list has to be initialized first.
RankList& FillList(RankList& list, const LeagueList& from) {
  list.Kept = from.Kept;
  for (std::size_t place = 0; place < from.Entries.size() && place < RankedEntries; ++place) {
    const int entry = static_cast<int>(place) + 1;
    const std::string& name = from.Entries[place].Name;
    list.Names[entry] = std::string_view(Utf8ToCp437(name));
    list.Utf8Names[entry] = std::string_view(name);
    list.Values[entry] = from.Entries[place].Value;
    // A league's entry is a user of a board, known by name alone.
    list.Holders[entry] = EntryHolder{};
    list.Taken = entry;
  }
  return list;
}

}  // namespace

std::string Printable(std::string_view utf8, std::size_t limit) {
  // Most texts are plain ASCII, shown as they are.
  if (utf8.size() <= limit &&
      std::all_of(utf8.begin(), utf8.end(), [](char character) { return character >= 0x20 && character < 0x7F; })) {
    return std::string(utf8);
  }
  std::string shown;
  while (!utf8.empty()) {
    char32_t character = TakeUtf8Character(utf8);
    // Replaced before it is measured, so the '?' counts as one byte, however long the character
    // was.
    if (IsControl(character) || Reorders(character)) character = '?';
    std::uint8_t bytes[MaxUtf8CharacterBytes];
    const std::size_t count = UnicodeToUtf8(character, bytes);
    // Stops before a character that would not fit whole: with a limit of 144 and 143 bytes shown,
    // a two-byte character ends the text at 143.
    if (shown.size() + count > limit) break;
    shown.append(reinterpret_cast<const char*>(bytes), count);
  }
  return shown;
}

std::string ShownName(std::string_view utf8) { return Printable(utf8, MaxNameBytes); }

std::string BodyJson(const LeagueBody& body) {
  Json scopes = Json::array();
  for (const LeagueScope& scope : body.Scopes) {
    Json lists = Json::array();
    for (int number = 1; number <= RankListCount; ++number)
      lists.push_back(ListJson(scope.Lists[number - 1], number, body.Kind));
    scopes.push_back({{"period", ScopeKey(scope.Of)}, {"lists", lists}});
  }
  Json json = {{"kind", body.Kind == BodyKind::Packet ? "packet" : "league"},
               {"board", body.Board},
               {"key", body.Key},
               {"made", body.Made},
               {"sequence", body.Sequence},
               {"day", body.Day}};
  if (body.Kind == BodyKind::League) json["boards"] = body.Boards;
  json["scopes"] = scopes;
  // Names are valid UTF-8 by now; a stray byte still must not throw.
  return json.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::vector<LeagueScope> ScopesOf(const ListSet& set) {
  std::vector<LeagueScope> scopes;
  for (const ListScope& own : set.Scopes) {
    LeagueScope& scope = scopes.emplace_back();
    scope.Of = own.Of;
    for (int number = 1; number <= RankListCount; ++number) {
      const RankList& list = own.Tables.Lists[number];
      LeagueList& to = scope.Lists[number - 1];
      to.Kept = list.Kept;
      // A list that is not kept gives no entries, whatever Taken says.
      for (int entry = 1; list.Kept && entry <= list.Taken; ++entry) {
        to.Entries.push_back({ShownName(Utf8NameOf(list, entry)), list.Values[entry]});
      }
    }
  }
  return scopes;
}

ListSet ListSetOf(const LeagueBody& league) {
  ListSet set;
  set.Board = std::string_view(Utf8ToCp437(league.Board));
  set.League = true;
  set.RankedOn = league.Day;
  for (const LeagueScope& scope : league.Scopes) {
    ListScope& to = set.Scopes.emplace_back();
    to.Of = scope.Of;
    InitRankTables(to.Tables);
    for (int number = 1; number <= RankListCount; ++number) {
      const LeagueList& list = scope.Lists[number - 1];
      FillList(to.Tables.Lists[number], list);
      // Each index must be below the size of Boards, which ParseBody has made sure of for the
      // bodies it returns.
      for (const std::size_t board : list.Counted) to.Boards[number - 1].push_back(league.Boards[board]);
    }
  }
  return set;
}
