#include "league/league_body.h"

#include <nlohmann/json.hpp>

#include "platform/cp437.h"

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view AllTimeKey = "all";
constexpr int MaxDepth = 8;

std::string_view ScopeKey(std::optional<Period> period) { return period ? PeriodKey(*period) : AllTimeKey; }

// Bidirectional embeddings, overrides and isolates reorder what follows them on a page.
bool Reorders(char32_t character) {
  return (character >= 0x202A && character <= 0x202E) || (character >= 0x2066 && character <= 0x2069);
}

bool IsControl(char32_t character) { return character < 0x20 || (character >= 0x7F && character <= 0x9F); }

// Deeper nesting than any body has is refused before the parser sees it.
bool NestsTooDeep(std::string_view json) {
  int depth = 0;
  bool inString = false;
  for (std::size_t at = 0; at < json.size(); ++at) {
    const char character = json[at];
    if (inString) {
      if (character == '\\') ++at;
      if (character == '"') inString = false;
      continue;
    }
    if (character == '"') inString = true;
    if (character == '[' || character == '{') {
      if (++depth > MaxDepth) return true;
    }
    if (character == ']' || character == '}') --depth;
  }
  return false;
}

Json ListJson(const LeagueList& list, int number, BodyKind kind) {
  Json entries = Json::array();
  for (const LeagueEntry& entry : list.Entries) entries.push_back({{"name", entry.Name}, {"value", entry.Value}});
  Json json = {{"number", number}, {"kept", list.Kept}, {"entries", entries}};
  if (kind == BodyKind::League) json["counted"] = list.Counted;
  return json;
}

// Why a body was refused; thrown only inside the parser, caught at its edge.
struct Malformed {
  std::string Reason;
};

[[noreturn]] void Refuse(std::string reason) { throw Malformed{std::move(reason)}; }

const Json& Field(const Json& object, const char* name) {
  if (!object.is_object()) Refuse("an object is expected where \"" + std::string(name) + "\" should be");
  const auto found = object.find(name);
  if (found == object.end()) Refuse("no \"" + std::string(name) + "\"");
  return *found;
}

std::string TextField(const Json& object, const char* name) {
  const Json& value = Field(object, name);
  if (!value.is_string()) Refuse("\"" + std::string(name) + "\" is not a text");
  const std::string& text = value.get_ref<const std::string&>();
  if (text.size() > MaxNameBytes)
    Refuse("\"" + std::string(name) + "\" is longer than " + std::to_string(MaxNameBytes) + " bytes");
  return text;
}

std::int64_t NumberField(const Json& object, const char* name) {
  const Json& value = Field(object, name);
  if (!value.is_number_integer()) Refuse("\"" + std::string(name) + "\" is not a whole number");
  if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
    Refuse("\"" + std::string(name) + "\" is too large");
  }
  const std::int64_t number = value.get<std::int64_t>();
  if (number < 0) Refuse("\"" + std::string(name) + "\" is below 0");
  return number;
}

const Json& ArrayField(const Json& object, const char* name, std::size_t most) {
  const Json& value = Field(object, name);
  if (!value.is_array()) Refuse("\"" + std::string(name) + "\" is not a list");
  if (value.size() > most) Refuse("\"" + std::string(name) + "\" holds more than " + std::to_string(most));
  return value;
}

std::optional<Period> PeriodOfKey(const std::string& key) {
  for (const Period period : AllPeriods) {
    if (PeriodKey(period) == key) return period;
  }
  if (key != AllTimeKey) Refuse("no period \"" + key + "\"");
  return std::nullopt;
}

LeagueList ParseList(const Json& json, BodyKind kind, std::size_t boards) {
  LeagueList list;
  const Json& kept = Field(json, "kept");
  if (!kept.is_boolean()) Refuse("\"kept\" is not true or false");
  list.Kept = kept.get<bool>();
  const Json& entries = Field(json, "entries");
  if (!entries.is_array()) Refuse("\"entries\" is not a list");
  if (entries.size() > RankedEntries) Refuse("a list names more than " + std::to_string(RankedEntries) + " entries");
  for (const Json& entry : entries)
    list.Entries.push_back({ShownName(TextField(entry, "name")), NumberField(entry, "value")});
  if (kind == BodyKind::Packet) return list;
  for (const Json& index : ArrayField(json, "counted", boards)) {
    if (!index.is_number_unsigned() || index.get<std::uint64_t>() >= boards)
      Refuse("a counted board is not in \"boards\"");
    list.Counted.push_back(index.get<std::size_t>());
  }
  return list;
}

LeagueScope ParseScope(const Json& json, BodyKind kind, std::size_t boards) {
  LeagueScope scope;
  scope.Of = PeriodOfKey(TextField(json, "period"));
  const Json& lists = ArrayField(json, "lists", RankListCount);
  if (lists.size() != RankListCount) Refuse("a scope has not the " + std::to_string(RankListCount) + " lists");
  std::array<bool, RankListCount> seen{};
  for (const Json& list : lists) {
    const std::int64_t number = NumberField(list, "number");
    if (number < 1 || number > RankListCount || seen[number - 1]) Refuse("list numbers are not 1 to 18 once each");
    seen[number - 1] = true;
    scope.Lists[number - 1] = ParseList(list, kind, boards);
  }
  return scope;
}

LeagueBody ParseFields(const Json& json) {
  LeagueBody body;
  const std::string kind = TextField(json, "kind");
  if (kind != "packet" && kind != "league") Refuse("\"kind\" is neither packet nor league");
  body.Kind = kind == "packet" ? BodyKind::Packet : BodyKind::League;
  body.Board = ShownName(TextField(json, "board"));
  body.Key = TextField(json, "key");
  body.Made = NumberField(json, "made");
  body.Sequence = static_cast<std::uint64_t>(NumberField(json, "sequence"));
  const std::int64_t day = NumberField(json, "day");
  if (day > INT32_MAX) Refuse("\"day\" is too large");
  body.Day = static_cast<std::int32_t>(day);
  if (body.Kind == BodyKind::League) {
    for (const Json& board : ArrayField(json, "boards", MaxLeagueBoards)) {
      if (!board.is_string() || board.get_ref<const std::string&>().size() > MaxNameBytes)
        Refuse("a board's name is no short text");
      body.Boards.push_back(ShownName(board.get<std::string>()));
    }
  }
  const Json& scopes = ArrayField(json, "scopes", 1 + PeriodCount);
  for (const Json& scope : scopes) {
    body.Scopes.push_back(ParseScope(scope, body.Kind, body.Boards.size()));
    for (std::size_t earlier = 0; earlier + 1 < body.Scopes.size(); ++earlier) {
      if (body.Scopes[earlier].Of == body.Scopes.back().Of) Refuse("a period comes twice");
    }
  }
  if (body.Scopes.empty() || body.Scopes.front().Of) Refuse("the all-time lists do not come first");
  return body;
}

RankList& FillList(RankList& list, const LeagueList& from) {
  list.Kept = from.Kept;
  for (std::size_t place = 0; place < from.Entries.size() && place < RankedEntries; ++place) {
    const int entry = static_cast<int>(place) + 1;
    const std::string& name = from.Entries[place].Name;
    list.Names[entry] = std::string_view(Utf8ToCp437(name));
    list.Utf8Names[entry] = std::string_view(name);
    list.Values[entry] = from.Entries[place].Value;
  }
  return list;
}

}  // namespace

std::string ShownName(std::string_view utf8) {
  std::string shown;
  while (!utf8.empty()) {
    char32_t character = TakeUtf8Character(utf8);
    if (IsControl(character) || Reorders(character)) character = '?';
    std::uint8_t bytes[MaxUtf8CharacterBytes];
    const std::size_t count = UnicodeToUtf8(character, bytes);
    if (shown.size() + count > MaxNameBytes) break;
    shown.append(reinterpret_cast<const char*>(bytes), count);
  }
  return shown;
}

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

std::optional<LeagueBody> ParseBody(std::string_view json, std::string& error) {
  if (NestsTooDeep(json)) {
    error = "malformed: nested too deep";
    return std::nullopt;
  }
  const Json parsed = Json::parse(json, nullptr, false);
  if (parsed.is_discarded()) {
    error = "malformed: not JSON";
    return std::nullopt;
  }
  try {
    return ParseFields(parsed);
  } catch (const Malformed& malformed) {
    error = "malformed: " + malformed.Reason;
  } catch (const Json::exception&) {
    error = "malformed: a field of the wrong type";
  }
  return std::nullopt;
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
      for (int entry = 1; list.Kept && entry <= TakenPlaces(list, number); ++entry) {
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
      for (const std::size_t board : list.Counted) to.Boards[number - 1].push_back(league.Boards[board]);
    }
  }
  return set;
}
