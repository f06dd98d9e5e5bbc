// ParseBody: the body read as it streams past (nlohmann's SAX), checked
// field by field, so that no tree of a hostile document is ever built and a
// merge of many packets stays fast.

#include <bitset>
#include <cstdint>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "league/league_body.h"

namespace {

using Json = nlohmann::json;

constexpr std::string_view AllTimeKey = "all";
// The deepest known path takes seven levels: top, scopes, scope, lists, list, entries, entry. An
// eighth is left for a field that is passed over.
constexpr int MaxDepth = 8;
constexpr const char* NotAnEntry = "an entry is not [name, value]";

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

// Where the reader stands: each object or array of the body, or one of
// another name whose contents are passed over.
enum class Frame : std::uint8_t { Top, Boards, Scopes, Scope, Lists, List, Entries, Entry, Counted, Skipped };

// The fields each object must have, by the bit of each.
enum Field : std::uint8_t {
  KindField,
  BoardField,
  KeyField,
  MadeField,
  SequenceField,
  DayField,
  ScopesField,  // the top's
  PeriodField,
  ListsField,  // a scope's
  NumberField,
  KeptField,
  EntriesField,  // a list's
  FieldCount
};

struct FieldName {
  std::string_view Name;
  Frame In;
  Field Is;
};

// The fields a body of either kind must have. "boards" and "counted" are not among them, since
// only a league needs them; Start knows those two by name.
constexpr FieldName Keys[] = {
    {"kind", Frame::Top, KindField},         {"board", Frame::Top, BoardField},
    {"key", Frame::Top, KeyField},           {"made", Frame::Top, MadeField},
    {"sequence", Frame::Top, SequenceField}, {"day", Frame::Top, DayField},
    {"scopes", Frame::Top, ScopesField},     {"period", Frame::Scope, PeriodField},
    {"lists", Frame::Scope, ListsField},     {"number", Frame::List, NumberField},
    {"kept", Frame::List, KeptField},        {"entries", Frame::List, EntriesField},
};

// One object or array still open. Seen gathers the required fields met so far, for Missing to test
// when the object closes.
struct Open {
  Frame Is;
  std::bitset<FieldCount> Seen;
  std::string Key;  // the key the next value belongs to
};

// The parser calls the public handlers as it meets each token. Scalars are stored in text_,
// number_ or flag_ and go to Value, openings go to Start, closings to EndObject or EndArray, and
// stack_ tells them all where they stand. A handler that returns false ends the parse, with the
// reason in Error. Fields may come in any order, so what depends on another field waits for the
// end of its object or for Finish.
class BodyReader final : public nlohmann::json_sax<Json> {
 public:
  std::string Error;
  LeagueBody Body;
  std::string KindText;
  // Kept raw until the whole body is read, because "counted" may come before the list's own
  // "number" and before "boards". CountedAt grows in step with it, one element for each array.
  std::vector<std::vector<std::uint64_t>> CountedRaw;  // per list read, in order
  std::vector<std::pair<std::size_t, int>> CountedAt;  // the scope and list each belongs to
  // Only noted while reading, since "kind" may come after "boards" and a packet's boards are
  // dropped anyway.
  bool BoardsOk = true;
  bool Done = false;

  bool null() override { return Value(Kind::Other); }
  bool boolean(bool value) override {
    flag_ = value;
    return Value(Kind::Flag);
  }
  bool number_integer(number_integer_t value) override {
    // Literals without a minus sign go to number_unsigned; -0 does come here, and counts as 0.
    if (value < 0) return Value(Kind::Negative);
    number_ = static_cast<std::uint64_t>(value);
    return Value(Kind::Number);
  }
  bool number_unsigned(number_unsigned_t value) override {
    number_ = value;
    // Whatever passes as Number fits a signed 64-bit integer, so the later casts of "made" and of
    // an entry's value cannot turn negative.
    return Value(value > static_cast<std::uint64_t>(INT64_MAX) ? Kind::Huge : Kind::Number);
  }
  // A whole number too large for 64 bits also arrives as a float, and is refused where a whole
  // number is wanted, just as 1.5 is.
  bool number_float(number_float_t, const string_t&) override { return Value(Kind::Other); }
  bool string(string_t& value) override {
    // Copied, not moved: the lexer keeps its buffer, and text_ its own.
    text_.assign(value);
    return Value(Kind::Text);
  }
  bool binary(binary_t&) override { return Value(Kind::Other); }
  bool start_object(std::size_t) override { return Start(true); }
  bool end_object() override { return EndObject(); }
  bool start_array(std::size_t) override { return Start(false); }
  bool end_array() override { return EndArray(); }
  bool key(string_t& name) override {
    stack_.back().Key.assign(name);
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    if (Error.empty()) Error = "not JSON";
    return false;
  }

 private:
  enum class Kind : std::uint8_t { Flag, Number, Negative, Huge, Text, Other };

  // Keeps the first reason and returns false, so that a handler can refuse and stop the parse in
  // one return.
  bool Refuse(std::string reason) {
    if (Error.empty()) Error = std::move(reason);
    return false;
  }

  // With nothing open yet this reads as Skipped, so a body that is a bare scalar passes Value;
  // ParseBody then refuses it because Done was never set.
  Frame Top() const { return stack_.empty() ? Frame::Skipped : stack_.back().Is; }

  // The field the key of the innermost object names, if it is one of its own.
  const FieldName* KeyOf() const {
    if (stack_.empty()) return nullptr;
    for (const FieldName& key : Keys) {
      // Both the frame and the name must match: a "day" inside a list is no field of the body and
      // is passed over.
      if (key.In == stack_.back().Is && key.Name == stack_.back().Key) return &key;
    }
    return nullptr;
  }

  LeagueScope& Scope() { return Body.Scopes.back(); }
  // Needs list_ to be 1 to 18, so it may be called only once the list's "number" has been
  // accepted.
  LeagueList& List() { return Scope().Lists[static_cast<std::size_t>(list_ - 1)]; }

  std::string Quoted(std::string_view name) const { return '"' + std::string(name) + '"'; }

  bool Whole(std::string_view name, Kind kind) {
    if (kind == Kind::Negative) return Refuse(Quoted(name) + " is below 0");
    if (kind == Kind::Huge) return Refuse(Quoted(name) + " is too large");
    if (kind != Kind::Number) return Refuse(Quoted(name) + " is not a whole number");
    return true;
  }

  bool ShortText(std::string_view name, Kind kind) {
    if (kind != Kind::Text) return Refuse(Quoted(name) + " is not a text");
    // Measured on the text as received, before ShownName replaces or cuts anything.
    if (text_.size() > MaxNameBytes) {
      return Refuse(Quoted(name) + " is longer than " + std::to_string(MaxNameBytes) + " bytes");
    }
    return true;
  }

  bool Value(Kind kind) {
    const Frame in = Top();
    if (in == Frame::Skipped) return true;
    if (in == Frame::Boards) {
      // A name is added even when it is not a short text, which keeps the count bounded and the
      // parse going. Finish then refuses a league and clears the boards of a packet.
      if (kind != Kind::Text || text_.size() > MaxNameBytes) BoardsOk = false;
      if (Body.Boards.size() >= MaxLeagueBoards)
        return Refuse("\"boards\" holds more than " + std::to_string(MaxLeagueBoards));
      Body.Boards.push_back(ShownName(text_));
      return true;
    }
    if (in == Frame::Counted) {
      if (kind != Kind::Number) return Refuse("a counted board is not in \"boards\"");
      CountedRaw.back().push_back(number_);
      return true;
    }
    if (in == Frame::Entry) return EntryValue(kind);
    if (in != Frame::Top && in != Frame::Scope && in != Frame::List) {
      return Refuse("an object is expected in a list of objects");
    }
    const FieldName* key = KeyOf();
    if (key == nullptr) return true;  // a field of no meaning here
    // Set before the value is checked, which does no harm: a wrong value ends the parse. When a
    // key comes twice, the later scalar replaces the earlier.
    stack_.back().Seen.set(key->Is);
    const std::string_view name = key->Name;
    switch (key->Is) {
      case KindField:
        if (!ShortText(name, kind)) return false;
        KindText = text_;
        return true;
      case BoardField:
        if (!ShortText(name, kind)) return false;
        Body.Board = ShownName(text_);
        return true;
      case KeyField:
        if (!ShortText(name, kind)) return false;
        Body.Key = text_;
        return true;
      case MadeField:
        if (!Whole(name, kind)) return false;
        Body.Made = static_cast<std::int64_t>(number_);
        return true;
      case SequenceField:
        if (!Whole(name, kind)) return false;
        Body.Sequence = number_;
        return true;
      case DayField:
        if (!Whole(name, kind)) return false;
        if (number_ > INT32_MAX) return Refuse("\"day\" is too large");
        Body.Day = static_cast<std::int32_t>(number_);
        return true;
      case PeriodField: return ShortText(name, kind) && TakePeriod();
      case NumberField:
        if (!Whole(name, kind)) return false;
        // The first test keeps number_ - 1 from wrapping around at 0. A list that gives two
        // different numbers uses up both, and its scope can then no longer reach 18 lists.
        if (number_ < 1 || number_ > RankListCount || listsSeen_[number_ - 1]) {
          return Refuse("list numbers are not 1 to 18 once each");
        }
        listsSeen_.set(number_ - 1);
        list_ = static_cast<int>(number_);
        return true;
      case KeptField:
        if (kind != Kind::Flag) return Refuse("\"kept\" is not true or false");
        kept_ = flag_;
        return true;
      default: return Refuse(Quoted(name) + " is not a list");
    }
  }

  // An entry is [name, value].
  bool EntryValue(Kind kind) {
    // Counts the values as they come: a third is refused here, and EndArray refuses an entry that
    // stopped short of two.
    switch (entryField_++) {
      case 0:
        if (!ShortText("name", kind)) return false;
        entry_.Name = ShownName(text_);
        return true;
      case 1:
        if (!Whole("value", kind)) return false;
        entry_.Value = static_cast<std::int64_t>(number_);
        return true;
      default: return Refuse(NotAnEntry);
    }
  }

  bool TakePeriod() {
    std::optional<Period> period;
    if (text_ != AllTimeKey) {
      for (const Period each : AllPeriods) {
        if (PeriodKey(each) == text_) period = each;
      }
      if (!period) return Refuse("no period \"" + text_ + "\"");
    }
    // The last scope is the one being read, so it is not compared with itself. Those before it
    // have closed, and so have named their period; an empty Of among them does mean all time.
    for (std::size_t earlier = 0; earlier + 1 < Body.Scopes.size(); ++earlier) {
      if (Body.Scopes[earlier].Of == period) return Refuse("a period comes twice");
    }
    Scope().Of = period;
    return true;
  }

  // The frame a new object or array opens, by where it stands.
  bool Start(bool object) {
    // Counts the same levels as NestsTooDeep, so stack_ never holds more than MaxDepth frames.
    if (stack_.size() >= MaxDepth) return Refuse("nested too deep");
    if (stack_.empty()) {
      if (!object) return Refuse("the body is not an object");
      stack_.push_back({Frame::Top, {}, {}});
      return true;
    }
    const Frame in = Top();
    Frame opens = Frame::Skipped;
    // Whatever opens inside a skipped value is skipped as well, until the closings bring the stack
    // back to a known frame.
    if (in == Frame::Skipped) {
      opens = Frame::Skipped;
    } else if (in == Frame::Scopes || in == Frame::Lists) {
      if (!object) return Refuse("an object is expected in a list of objects");
      opens = in == Frame::Scopes ? Frame::Scope : Frame::List;
    } else if (in == Frame::Entries) {
      if (object) return Refuse(NotAnEntry);
      opens = Frame::Entry;
    } else if (in == Frame::Entry) {
      return Refuse(NotAnEntry);
    } else if (in == Frame::Boards || in == Frame::Counted) {
      return Refuse(in == Frame::Boards ? "a board's name is no short text" : "a counted board is not in \"boards\"");
    } else if (const FieldName* key = KeyOf(); key != nullptr) {
      // An object or array where a scalar belongs. Value refuses Other for each of these fields,
      // with the message for that field, so the parse ends here and no frame is missing from the
      // stack.
      if (key->Is != ScopesField && key->Is != ListsField && key->Is != EntriesField) return Value(Kind::Other);
      if (object) return Refuse(Quoted(key->Name) + " is not a list");
      stack_.back().Seen.set(key->Is);
      opens = key->Is == ScopesField ? Frame::Scopes : key->Is == ListsField ? Frame::Lists : Frame::Entries;
    } else if (in == Frame::Top && stack_.back().Key == "boards") {
      if (object) return Refuse("\"boards\" is not a list");
      opens = Frame::Boards;
    } else if (in == Frame::List && stack_.back().Key == "counted") {
      if (object) return Refuse("\"counted\" is not a list");
      CountedRaw.emplace_back();
      // The scope is the one now open. The list stays 0 until EndObject knows its number.
      CountedAt.emplace_back(Body.Scopes.size() - 1, 0);
      opens = Frame::Counted;
    }
    return Opened(opens);
  }

  // Resets what belongs to one scope, list or entry before pushing its frame. Single members are
  // enough for that state, since no two scopes, lists or entries are ever open at once.
  bool Opened(Frame opens) {
    switch (opens) {
      case Frame::Scope:
        if (Body.Scopes.size() >= 1 + PeriodCount)
          return Refuse("\"scopes\" holds more than " + std::to_string(1 + PeriodCount));
        Body.Scopes.emplace_back();
        listsSeen_.reset();
        listsRead_ = 0;
        break;
      case Frame::List:
        // Counted on opening, so a nineteenth list is refused before any of it is read.
        if (++listsRead_ > RankListCount) return Refuse("\"lists\" holds more than " + std::to_string(RankListCount));
        list_ = 0;
        kept_ = true;
        // EndObject has moved the last list's entries out; clearing gives the vector a known state
        // again.
        entries_.clear();
        entries_.reserve(RankedEntries);
        // Where this list's "counted" arrays will begin in CountedAt, so that EndObject numbers
        // those and not the ones of earlier lists.
        counted_ = CountedRaw.size();
        break;
      case Frame::Entry:
        entry_ = {};
        entryField_ = 0;
        break;
      default: break;
    }
    stack_.push_back({opens, {}, {}});
    return true;
  }

  // True, with the error, when one of the fields is not there.
  bool Missing(const Open& closing, std::initializer_list<Field> fields) {
    // Names the first absent field only, in the order the caller lists them.
    for (const Field field : fields) {
      if (closing.Seen.test(field)) continue;
      for (const FieldName& key : Keys) {
        if (key.Is == field) Refuse("no " + Quoted(key.Name));
      }
      return true;
    }
    return false;
  }

  bool EndObject() {
    // Taken off the stack before it is checked; List() still works afterwards, since it goes by
    // Body and list_ and not by the frame.
    const Open closing = std::move(stack_.back());
    stack_.pop_back();
    switch (closing.Is) {
      case Frame::List: {
        if (Missing(closing, {NumberField, KeptField, EntriesField})) return false;
        LeagueList& list = List();
        list.Kept = kept_;
        list.Entries = std::move(entries_);
        for (std::size_t at = counted_; at < CountedAt.size(); ++at) CountedAt[at].second = list_;
        return true;
      }
      case Frame::Scope:
        if (Missing(closing, {PeriodField, ListsField})) return false;
        // Eighteen lists, each with a number from 1 to 18 that no other has, fill every place of
        // the scope's array.
        if (listsRead_ != RankListCount) return Refuse("a scope has not the 18 lists");
        return true;
      case Frame::Top:
        if (Missing(closing, {KindField, BoardField, KeyField, MadeField, SequenceField, DayField, ScopesField})) {
          return false;
        }
        Done = true;
        return true;
      default: return true;
    }
  }

  bool EndArray() {
    const Frame closing = Top();
    stack_.pop_back();
    // Entry is the only array with a shape to check at its end; the others were checked value by
    // value.
    if (closing != Frame::Entry) return true;
    if (entryField_ != 2) return Refuse(NotAnEntry);
    if (entries_.size() >= RankedEntries) {
      return Refuse("a list names more than " + std::to_string(RankedEntries) + " entries");
    }
    entries_.push_back(std::move(entry_));
    return true;
  }

  std::vector<Open> stack_;
  // The last scalar read. Each of these three is current only when the Kind passed to Value says
  // so: Text for text_, Number for number_, Flag for flag_.
  std::string text_;
  std::uint64_t number_ = 0;
  bool flag_ = false;
  int list_ = 0;
  bool kept_ = true;
  std::size_t listsRead_ = 0;
  std::bitset<RankListCount> listsSeen_;
  std::vector<LeagueEntry> entries_;
  LeagueEntry entry_;
  int entryField_ = 0;
  std::size_t counted_ = 0;
};

// What only the whole body can tell: the kind, and a league's counted boards.
bool Finish(BodyReader& reader) {
  LeagueBody& body = reader.Body;
  if (reader.KindText != "packet" && reader.KindText != "league") {
    reader.Error = "\"kind\" is neither packet nor league";
    return false;
  }
  body.Kind = reader.KindText == "packet" ? BodyKind::Packet : BodyKind::League;
  // An empty Of stands for all time. It cannot be a period left out, because a scope without
  // "period" was refused when it closed.
  if (body.Scopes.empty() || body.Scopes.front().Of) {
    reader.Error = "the all-time lists do not come first";
    return false;
  }
  if (body.Kind == BodyKind::Packet) {
    // A packet may carry "boards" and "counted" as fields of no meaning; neither gets into the
    // body.
    body.Boards.clear();
    return true;
  }
  if (!reader.BoardsOk) {
    reader.Error = "a board's name is no short text";
    return false;
  }
  for (std::size_t at = 0; at < reader.CountedRaw.size(); ++at) {
    const auto [scope, list] = reader.CountedAt[at];
    if (list == 0) continue;
    std::vector<std::size_t>& counted = body.Scopes[scope].Lists[static_cast<std::size_t>(list - 1)].Counted;
    for (const std::uint64_t board : reader.CountedRaw[at]) {
      // With three boards, 0 to 2 pass and 3 is refused. ListSetOf relies on this when it looks
      // the names up.
      if (board >= body.Boards.size()) {
        reader.Error = "a counted board is not in \"boards\"";
        return false;
      }
      counted.push_back(static_cast<std::size_t>(board));
    }
  }
  return true;
}

}  // namespace

std::optional<LeagueBody> ParseBody(std::string_view json, std::string& error) {
  if (NestsTooDeep(json)) {
    error = "malformed: nested too deep";
    return std::nullopt;
  }
  BodyReader reader;
  // The first flag has the parser refuse anything but white space after the body, the second has
  // it refuse comments.
  const bool read = Json::sax_parse(json, &reader, nlohmann::detail::input_format_t::json, true, false);
  // Finish runs only on a body read to its end, when each scope and list has already been found
  // complete.
  if (!read || !reader.Done || !Finish(reader)) {
    error = "malformed: " + (reader.Error.empty() ? std::string("not JSON") : reader.Error);
    return std::nullopt;
  }
  return std::move(reader.Body);
}
