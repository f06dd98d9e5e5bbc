#include "ranking/place_counts.h"

#include <cstddef>
#include <cstring>

#include "ranking/user_offers.h"

namespace {

constexpr bool IsTopList(int list) { return list % 2 == 1; }

// Where a list's lane lies: the top lists' lanes by counter, the ratio's
// last, then the lowest lists' the same way.
constexpr std::size_t LaneOf(int list) {
  const Measure measure = MeasureOfList(list);
  const std::size_t lane = measure == Measure::PostCallRatio ? CounterCount : StoredOf(measure);
  return IsTopList(list) ? lane : HalfVectors * LanesInVector + lane;
}

void SetLane(LaneSet& set, int list, std::int64_t value) {
  const std::size_t lane = LaneOf(list);
  set[lane / LanesInVector][lane % LanesInVector] = value;
}

std::int64_t LaneAt(const LaneSet& set, int list) {
  const std::size_t lane = LaneOf(list);
  return set[lane / LanesInVector][lane % LanesInVector];
}

// A value as its list's lane holds it.
constexpr std::int64_t InLane(int list, std::int64_t value) { return IsTopList(list) ? value : ~value; }

// The record's counts in the order they are kept, as the increases are.
constexpr std::array<std::int64_t UserRecord::*, CounterCount> CountFields = [] {
  std::array<std::int64_t UserRecord::*, CounterCount> fields{};
  for (const MeasureDefinition& measure : Measures) {
    if (measure.Count != nullptr) fields[static_cast<std::size_t>(measure.Stored)] = measure.Count;
  }
  return fields;
}();

// One vector of lanes of a user's values; `here`: the lanes that have a value.
[[gnu::always_inline]] inline void CompareLanes(PlaceLanes& lanes, std::size_t side, std::size_t vector, const Lanes& x,
                                                const Lanes& here) {
  // A comparison's lanes are -1 where it holds: subtracting counts them.
  lanes.Of[vector] -= (x >= lanes.TakesAt[vector]) & lanes.Takes[vector] & here;
  const Lanes isAhead = (x >= lanes.AheadAt[side][vector]) & lanes.CanBeAhead[side][vector] & here;
  lanes.Ahead[side][vector] -= isAhead;
  Lanes& above = lanes.Above[side][vector];
  const Lanes nearer = isAhead & (x < above);
  above = (x & nearer) | (above & ~nearer);
}

// `count(i)`: the user's i-th counter. Read where the counts lie, not from
// a copy just made, which the vector loads would wait on.
template <typename CountOf>
[[gnu::always_inline]] inline void CountLanes(const CountOf& count, PlaceLanes& lanes, std::size_t side) {
  const Lanes first = {count(0), count(1), count(2), count(3)};
  const Lanes second = {count(4), count(5), count(6), count(7)};
  // A user without calls has no ratio: the lists it would be in take no one.
  const std::optional<std::int64_t> ratio =
      PostCallRatio(count(StoredOf(Measure::MessagesPosted)), count(StoredOf(Measure::Calls)));
  const Lanes third = {ratio.value_or(0), 0, 0, 0};
  constexpr Lanes All = {-1, -1, -1, -1};
  const Lanes present = {ratio ? -1 : 0, 0, 0, 0};
  CompareLanes(lanes, side, 0, first, All);
  CompareLanes(lanes, side, 1, second, All);
  CompareLanes(lanes, side, 2, third, present);
  CompareLanes(lanes, side, 3, ~first, All);
  CompareLanes(lanes, side, 4, ~second, All);
  CompareLanes(lanes, side, 5, ~third, present);
}

// With AVX2, four 64-bit comparisons in one instruction; elsewhere the same
// code in the baseline's instructions.
[[gnu::target_clones("avx2", "default")]] void CountRecord(const UserRecord& user, PlaceLanes& lanes,
                                                           std::size_t side) {
  CountLanes([&](std::size_t index) { return user.*CountFields[index]; }, lanes, side);
}

[[gnu::target_clones("avx2", "default")]] void CountIncreases(const Counters& increases, PlaceLanes& lanes,
                                                              std::size_t side) {
  CountLanes([&](std::size_t index) { return increases[index]; }, lanes, side);
}

}  // namespace

void PlaceCounts::Start(const OneBased<ListBounds, RankListCount>& bounds,
                        const OneBased<bool, RankListCount>& listed) {
  *this = {};
  for (int list = 1; list <= RankListCount; ++list) {
    const ListBounds& bound = bounds[list];
    SetLane(lanes_.TakesAt, list, InLane(list, bound.Takes.value_or(0)));
    SetLane(lanes_.Takes, list, bound.Takes ? -1 : 0);
    SetLane(lanes_.Of, list, listed[list] ? 1 : 0);
    for (const bool later : {false, true}) {
      SetLane(lanes_.AheadAt[later], list, InLane(list, bound.Ahead[later].value_or(0)));
      SetLane(lanes_.CanBeAhead[later], list, bound.Ahead[later] ? -1 : 0);
      SetLane(lanes_.Above[later], list, INT64_MAX);
    }
  }
}

void PlaceCounts::Count(const UserRecord& user, bool later) { CountRecord(user, lanes_, later); }

void PlaceCounts::Count(const Counters& increases, bool later) { CountIncreases(increases, lanes_, later); }

std::int64_t PlaceCounts::Of(int list) const { return LaneAt(lanes_.Of, list); }

std::int64_t PlaceCounts::Ahead(int list, bool later) const { return LaneAt(lanes_.Ahead[later], list); }

std::int64_t PlaceCounts::Above(int list, bool later) const { return InLane(list, LaneAt(lanes_.Above[later], list)); }
