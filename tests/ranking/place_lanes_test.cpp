#include "ranking/place_lanes.h"

#include <gtest/gtest.h>

#include <array>
#include <random>

namespace {

// The kernel at two and four lanes a vector, as processors with SSE4.2 and
// AVX2 run it, counts as it does one lane at a time: garbled counters at
// the ends of 64 bits, users without calls, every mask and bound.
TEST(PlaceLanes, EveryWidthCountsAsOneLaneAtATime) {
  constexpr std::array<std::int64_t, 10> Values = {INT64_MIN, INT64_MIN + 1, -2,       -1, 0, 1, 2,
                                                   3,         INT64_MAX - 1, INT64_MAX};
  std::mt19937_64 random(2027);
  const auto any = [&] { return Values[random() % Values.size()]; };
  // No list has a spare lane: its masks stay clear, as PlaceCounts leaves them.
  const auto fill = [&](LaneSet& set, bool mask) {
    for (std::size_t lane = 0; lane < set.Lane.size(); ++lane) {
      const bool spare = lane % HalfLanes > RatioLane;
      set.Lane[lane] = !mask ? any() : spare ? 0 : -static_cast<std::int64_t>(random() % 2);
    }
  };
  for (int round = 0; round < 2000; ++round) {
    PlaceLanes start;
    fill(start.TakesAt, false);
    fill(start.Takes, true);
    for (int side = 0; side < 2; ++side) {
      fill(start.AheadAt[side], false);
      fill(start.CanBeAhead[side], true);
      fill(start.Above[side], false);
    }
    Counters counters;
    for (std::int64_t& count : counters) count = any();
    if (round % 3 == 0) counters[StoredOf(Measure::Calls)] = 0;
    const std::size_t side = round % 2;
    const auto count = [&](std::size_t index) { return counters[index]; };
    PlaceLanes one = start, two = start, four = start;
    place_lanes::CountUser<1>(count, one, side);
    place_lanes::CountUser<2>(count, two, side);
    place_lanes::CountUser<4>(count, four, side);
    for (const PlaceLanes* wide : {&two, &four}) {
      EXPECT_EQ(wide->Of.Lane, one.Of.Lane) << round;
      EXPECT_EQ(wide->Ahead[side].Lane, one.Ahead[side].Lane) << round;
      EXPECT_EQ(wide->Above[side].Lane, one.Above[side].Lane) << round;
    }
  }
}

}  // namespace
