#include "ranking/place_counts.h"

#include "ranking/place_lanes.h"

namespace {

// Where a list's lane lies: the top lists' lanes by counter, the ratio's
// last, then the lowest lists' the same way.
constexpr std::size_t LaneOf(int list) {
  const Measure measure = MeasureOfList(list);
  const std::size_t lane = measure == Measure::PostCallRatio ? RatioLane : StoredOf(measure);
  return IsTopList(list) ? lane : HalfLanes + lane;
}

// A value as its list's lane holds it.
constexpr std::int64_t InLane(int list, std::int64_t value) { return IsTopList(list) ? value : ~value; }

}  // namespace

// One kernel at the widths the processor may take: four lanes with AVX2,
// two with SSE4.2, one in the baseline's instructions; the loader picks.
// Not in the unnamed namespace: clang would take the versions for unused.
[[gnu::target("avx2")]] void CountRecord(const UserRecord& user, PlaceLanes& lanes, std::size_t side) {
  place_lanes::CountUser<4>([&](std::size_t index) { return user.*CountFields[index]; }, lanes, side);
}
[[gnu::target("sse4.2")]] void CountRecord(const UserRecord& user, PlaceLanes& lanes, std::size_t side) {
  place_lanes::CountUser<2>([&](std::size_t index) { return user.*CountFields[index]; }, lanes, side);
}
[[gnu::target("default")]] void CountRecord(const UserRecord& user, PlaceLanes& lanes, std::size_t side) {
  place_lanes::CountUser<1>([&](std::size_t index) { return user.*CountFields[index]; }, lanes, side);
}

[[gnu::target("avx2")]] void CountIncreases(const Counters& increases, PlaceLanes& lanes, std::size_t side) {
  place_lanes::CountUser<4>([&](std::size_t index) { return increases[index]; }, lanes, side);
}
[[gnu::target("sse4.2")]] void CountIncreases(const Counters& increases, PlaceLanes& lanes, std::size_t side) {
  place_lanes::CountUser<2>([&](std::size_t index) { return increases[index]; }, lanes, side);
}
[[gnu::target("default")]] void CountIncreases(const Counters& increases, PlaceLanes& lanes, std::size_t side) {
  place_lanes::CountUser<1>([&](std::size_t index) { return increases[index]; }, lanes, side);
}

void PlaceCounts::Start(const OneBased<ListBounds, RankListCount>& bounds,
                        const OneBased<bool, RankListCount>& listed) {
  *this = {};
  for (int list = 1; list <= RankListCount; ++list) {
    const ListBounds& bound = bounds[list];
    const std::size_t lane = LaneOf(list);
    lanes_.TakesAt.Lane[lane] = InLane(list, bound.Takes.value_or(0));
    lanes_.Takes.Lane[lane] = bound.Takes ? -1 : 0;
    lanes_.Of.Lane[lane] = listed[list] ? 1 : 0;
    for (const bool later : {false, true}) {
      lanes_.AheadAt[later].Lane[lane] = InLane(list, bound.Ahead[later].value_or(0));
      lanes_.CanBeAhead[later].Lane[lane] = bound.Ahead[later] ? -1 : 0;
      lanes_.Above[later].Lane[lane] = INT64_MAX;
    }
  }
}

void PlaceCounts::Count(const UserRecord& user, bool later) { CountRecord(user, lanes_, later); }

void PlaceCounts::Count(const Counters& increases, bool later) { CountIncreases(increases, lanes_, later); }

std::int64_t PlaceCounts::Of(int list) const { return lanes_.Of.Lane[LaneOf(list)]; }

std::int64_t PlaceCounts::Ahead(int list, bool later) const { return lanes_.Ahead[later].Lane[LaneOf(list)]; }

std::int64_t PlaceCounts::Above(int list, bool later) const {
  return InLane(list, lanes_.Above[later].Lane[LaneOf(list)]);
}
