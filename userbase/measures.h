#pragma once

// The nine measures the door ranks users by, in one table: what each is
// called, its two lists with their letters, titles, units and start values,
// how wide its values were in the door's first form, where a user's count of
// it lies, and which kinds of user base keep it. The records, the history,
// the rank tables, the menu and the pages all take what they need from here.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "userbase/user_base_kind.h"
#include "userbase/user_record.h"

// In the order of their lists: measure m feeds lists 2m+1 (top) and 2m+2
// (lowest).
enum class Measure : std::uint8_t {
  MessagesPosted,
  PostCallRatio,
  Calls,
  MinutesOnline,
  Uploads,
  Downloads,
  PrivateMailPosted,
  UploadK,
  DownloadK,
};
constexpr int MeasureCount = 9;

constexpr std::size_t IndexOf(Measure measure) { return static_cast<std::size_t>(measure); }

// A Telegard file's lists held 16-bit values but for the kilobytes' 32-bit
// ones; the start values and which of equal values goes ahead follow that.
enum class ValueWidth : std::uint8_t { Bits16, Bits32 };

struct MeasureList {
  char Letter;  // the menu's key for it
  std::string_view Title;
  std::string_view Unit;
  std::int32_t StartValue;
};

// Kinds of user base, as bits.
constexpr std::uint8_t KindBit(UserBaseKind kind) { return static_cast<std::uint8_t>(1u << static_cast<int>(kind)); }

struct MeasureDefinition {
  Measure Which;
  std::string_view Noun;  // "This BBS keeps no count of messages posted"
  ValueWidth Width;
  MeasureList Top;
  MeasureList Lowest;
  // The user's count; none for the ratio, which is worked out from the
  // posts and the calls.
  std::int64_t UserRecord::*Count;
  // Its place among a user's counters, as the history keeps them; -1 for
  // the ratio. Fixed: the history's files keep this order.
  int Stored;
  std::uint8_t NotKeptBy;  // the kinds of user base that keep no such count
};

// The small t of "Lowest time Users" and the small u of "k uploaded" are on
// purpose: the titles stand as callers have always seen them. Q quits, so
// R and S follow P.
inline constexpr std::array<MeasureDefinition, MeasureCount> Measures{{
    {.Which = Measure::MessagesPosted,
     .Noun = "messages posted",
     .Width = ValueWidth::Bits16,
     .Top = {'A', " Top Message Posters", " Messages", 0},
     .Lowest = {'B', " Lowest Message Posters", " Messages", 1000},
     .Count = &UserRecord::MessagesPosted,
     .Stored = 0,
     .NotKeptBy = 0},
    {.Which = Measure::PostCallRatio,
     .Noun = "posts per call",
     .Width = ValueWidth::Bits16,
     .Top = {'C', " Top Post/Call Ratios", " Percent", 0},
     .Lowest = {'D', " Lowest Post/Call Ratios", " Percent", 1000},
     .Count = nullptr,
     .Stored = -1,
     .NotKeptBy = 0},
    {.Which = Measure::Calls,
     .Noun = "calls",
     .Width = ValueWidth::Bits16,
     .Top = {'E', " Top Callers", " Calls", 0},
     .Lowest = {'F', " Lowest Callers", " Calls", 1000},
     .Count = &UserRecord::Calls,
     .Stored = 7,
     .NotKeptBy = 0},
    {.Which = Measure::MinutesOnline,
     .Noun = "minutes online",
     .Width = ValueWidth::Bits16,
     .Top = {'G', " Top Time Users", " Minutes", 0},
     .Lowest = {'H', " Lowest time Users", " Minutes", 1000},
     .Count = &UserRecord::MinutesOnline,
     .Stored = 6,
     .NotKeptBy = KindBit(UserBaseKind::Mystic)},
    {.Which = Measure::Uploads,
     .Noun = "uploads",
     .Width = ValueWidth::Bits16,
     .Top = {'I', " Top Uploaders", " Uploads", 0},
     .Lowest = {'J', " Lowest Uploaders", " Uploads", 1000},
     .Count = &UserRecord::Uploads,
     .Stored = 2,
     .NotKeptBy = 0},
    {.Which = Measure::Downloads,
     .Noun = "downloads",
     .Width = ValueWidth::Bits16,
     .Top = {'K', " Top Downloaders", " Downloads", 0},
     .Lowest = {'L', " Lowest Downloaders", " Downloads", 1000},
     .Count = &UserRecord::Downloads,
     .Stored = 3,
     .NotKeptBy = 0},
    {.Which = Measure::PrivateMailPosted,
     .Noun = "private mail",
     .Width = ValueWidth::Bits16,
     .Top = {'M', " Top Private Mail Posters", " Messages", 0},
     .Lowest = {'N', " Lowest Private Mail Posters", " Messages", 1000},
     .Count = &UserRecord::PrivateMailPosted,
     .Stored = 1,
     .NotKeptBy = 0},
    {.Which = Measure::UploadK,
     .Noun = "kilobytes uploaded",
     .Width = ValueWidth::Bits32,
     .Top = {'O', " Top Uploaders in K", "k Uploaded", 0},
     .Lowest = {'P', " Lowest Uploaders in K", "k uploaded", 10000000},
     .Count = &UserRecord::UploadK,
     .Stored = 4,
     .NotKeptBy = 0},
    {.Which = Measure::DownloadK,
     .Noun = "kilobytes downloaded",
     .Width = ValueWidth::Bits32,
     .Top = {'R', " Top Downloaders in K", "k Downloaded", 0},
     .Lowest = {'S', " Lowest Downloaders in K", "k Downloaded", 10000000},
     .Count = &UserRecord::DownloadK,
     .Stored = 5,
     .NotKeptBy = 0},
}};

constexpr const MeasureDefinition& DefinitionOf(Measure measure) { return Measures[IndexOf(measure)]; }

constexpr Measure MeasureOfList(int listNumber) { return static_cast<Measure>((listNumber - 1) / 2); }
constexpr int TopListOf(Measure measure) { return 2 * static_cast<int>(measure) + 1; }
constexpr int LowestListOf(Measure measure) { return TopListOf(measure) + 1; }

constexpr bool IsTopList(int listNumber) { return listNumber % 2 == 1; }

constexpr const MeasureList& ListDefinitionOf(int listNumber) {
  const MeasureDefinition& measure = DefinitionOf(MeasureOfList(listNumber));
  return IsTopList(listNumber) ? measure.Top : measure.Lowest;
}

constexpr char LetterOfList(int listNumber) { return ListDefinitionOf(listNumber).Letter; }

// The list whose letter it is, capital; 0 for a letter no list has.
constexpr int ListOfLetter(char letter) {
  for (const MeasureDefinition& measure : Measures) {
    if (measure.Top.Letter == letter) return TopListOf(measure.Which);
    if (measure.Lowest.Letter == letter) return LowestListOf(measure.Which);
  }
  return 0;
}

// The counts a user base keeps of a user, at their Stored places.
constexpr int CounterCount = MeasureCount - 1;
using Counters = std::array<std::int64_t, CounterCount>;

constexpr std::size_t StoredOf(Measure measure) { return static_cast<std::size_t>(DefinitionOf(measure).Stored); }

// Runs each(std::integral_constant<std::size_t, m>) for every measure m in
// the order of the lists, unrolled, so that per user every entry of the
// table is a constant.
template <typename Each>
constexpr void ForEachMeasure(Each&& each) {
  [&]<std::size_t... Index>(std::index_sequence<Index...>) {
    (each(std::integral_constant<std::size_t, Index>{}), ...);
  }
  (std::make_index_sequence<MeasureCount>{});
}

// The record's field of each count, at the count's Stored place.
inline constexpr std::array<std::int64_t UserRecord::*, CounterCount> CountFields = [] {
  std::array<std::int64_t UserRecord::*, CounterCount> fields{};
  for (const MeasureDefinition& measure : Measures) {
    if (measure.Count != nullptr) fields[static_cast<std::size_t>(measure.Stored)] = measure.Count;
  }
  return fields;
}();

constexpr Counters CountersOf(const UserRecord& user) {
  return [&]<std::size_t... Stored>(std::index_sequence<Stored...>) { return Counters{user.*CountFields[Stored]...}; }
  (std::make_index_sequence<CounterCount>{});
}

// The measures kept as counts, in the order of the lists.
inline constexpr std::array<Measure, CounterCount> CountedMeasures = [] {
  std::array<Measure, CounterCount> counted{};
  std::size_t next = 0;
  for (const MeasureDefinition& measure : Measures) {
    if (measure.Count != nullptr) counted[next++] = measure.Which;
  }
  return counted;
}();

// Which measures a user base keeps. One it does not keep has no values to
// rank: its lists say so rather than show made-up ones.
class MeasuresKept {
 public:
  static constexpr MeasuresKept All() { return MeasuresKept(); }
  constexpr MeasuresKept Without(Measure measure) const {
    MeasuresKept kept = *this;
    kept.kept_[IndexOf(measure)] = false;
    // The ratio is worked out from the posts and the calls.
    if (measure == Measure::MessagesPosted || measure == Measure::Calls) {
      kept.kept_[IndexOf(Measure::PostCallRatio)] = false;
    }
    return kept;
  }
  constexpr bool Keeps(Measure measure) const { return kept_[IndexOf(measure)]; }
  constexpr bool KeepsList(int listNumber) const { return Keeps(MeasureOfList(listNumber)); }
  friend constexpr bool operator==(const MeasuresKept&, const MeasuresKept&) = default;

 private:
  constexpr MeasuresKept() { kept_.fill(true); }
  std::array<bool, MeasureCount> kept_{};
};

constexpr MeasuresKept MeasuresKeptBy(UserBaseKind kind) {
  MeasuresKept kept = MeasuresKept::All();
  for (const MeasureDefinition& measure : Measures) {
    if ((measure.NotKeptBy & KindBit(kind)) != 0) kept = kept.Without(measure.Which);
  }
  return kept;
}

// The table as the rest relies on it: in the order of the enum, every
// letter once, every count at a place of its own.
consteval bool IsSoundTable() {
  bool sound = true;
  std::array<bool, CounterCount> placed{};
  for (std::size_t index = 0; index < Measures.size(); ++index) {
    const MeasureDefinition& measure = Measures[index];
    sound = sound && IndexOf(measure.Which) == index && (measure.Count == nullptr) == (measure.Stored < 0) &&
            (measure.Which == Measure::PostCallRatio) == (measure.Count == nullptr) &&
            ListOfLetter(measure.Top.Letter) == TopListOf(measure.Which) &&
            ListOfLetter(measure.Lowest.Letter) == LowestListOf(measure.Which);
    if (measure.Stored >= 0) {
      const auto place = static_cast<std::size_t>(measure.Stored);
      sound = sound && place < placed.size() && !placed[place];
      if (place < placed.size()) placed[place] = true;
    }
  }
  return sound;
}
static_assert(IsSoundTable());
