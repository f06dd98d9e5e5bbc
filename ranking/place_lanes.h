#pragma once

// The kernel that counts one user into the lanes of a table's places, at a
// width of one, two or four lanes a vector: ranking/place_counts.cpp builds
// it for the processor's widths, the tests run it at every width.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <type_traits>
#include <utility>

#include "ranking/place_counts.h"
#include "ranking/user_offers.h"
#include "userbase/measures.h"

// Every helper that takes or gives a vector is inlined into the kernel of
// its width, so no vector crosses a call and the note on vectors passed to
// functions built without AVX does not apply. Left off to the end of the
// file that includes this, where the compiler gives the note; only the
// builders of the kernels do.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace place_lanes {

// Lanes in one vector; one lane is a plain integer. (A vector's size
// written with a template's parameter is lost on the alias.)
template <std::size_t Width>
struct VectorOf;
template <>
struct VectorOf<4> {
  using Type = std::int64_t __attribute__((vector_size(32)));
};
template <>
struct VectorOf<2> {
  using Type = std::int64_t __attribute__((vector_size(16)));
};
template <>
struct VectorOf<1> {
  using Type = std::int64_t;
};

// -1 in the lanes where the comparison holds.
template <typename Vector>
[[gnu::always_inline]] inline Vector AtLeast(Vector left, Vector right) {
  if constexpr (std::is_same_v<Vector, std::int64_t>) {
    return -static_cast<std::int64_t>(left >= right);
  } else {
    return left >= right;
  }
}

template <typename Vector>
[[gnu::always_inline]] inline Vector Load(const LaneSet& set, std::size_t first) {
  Vector vector;
  std::memcpy(&vector, &set.Lane[first], sizeof vector);
  return vector;
}

template <typename Vector>
[[gnu::always_inline]] inline void Store(LaneSet& set, std::size_t first, Vector vector) {
  std::memcpy(&set.Lane[first], &vector, sizeof vector);
}

// The vector of lanes First on, `lane(i)` the value of lane i.
template <typename Vector, std::size_t First, typename LaneValue, std::size_t... Index>
[[gnu::always_inline]] inline Vector LanesFrom(const LaneValue& lane, std::index_sequence<Index...>) {
  if constexpr (sizeof...(Index) == 1) {
    return lane(First);
  } else {
    return Vector{lane(First + Index)...};
  }
}

// One user's values, `lane(i)` the value of lane i, through one width of
// vectors. Vectors of spare lanes alone are passed over.
template <std::size_t Width, typename LaneValue, std::size_t... Vectors>
[[gnu::always_inline]] inline void CountLanes(const LaneValue& lane, const std::int64_t present, PlaceLanes& lanes,
                                              std::size_t side, std::index_sequence<Vectors...>) {
  using Vector = typename VectorOf<Width>::Type;
  const auto count = [&]<std::size_t First>(std::integral_constant<std::size_t, First>) {
    constexpr bool Spare = First % HalfLanes > RatioLane;
    if constexpr (!Spare) {
      // Built from the values where they lie, not from a copy just made, which the loads would wait on.
      const Vector x = LanesFrom<Vector, First>(lane, std::make_index_sequence<Width>{});
      // Only the ratio can be missing, and only for want of calls.
      const Vector here = LanesFrom<Vector, First>(
          [present](std::size_t index) { return index % HalfLanes == RatioLane ? present : std::int64_t{-1}; },
          std::make_index_sequence<Width>{});
      // A comparison's lanes are -1 where it holds: subtracting counts them.
      Store(lanes.Of, First,
            Load<Vector>(lanes.Of, First) -
                (AtLeast(x, Load<Vector>(lanes.TakesAt, First)) & Load<Vector>(lanes.Takes, First) & here));
      const Vector ahead =
          AtLeast(x, Load<Vector>(lanes.AheadAt[side], First)) & Load<Vector>(lanes.CanBeAhead[side], First) & here;
      Store(lanes.Ahead[side], First, Load<Vector>(lanes.Ahead[side], First) - ahead);
      const Vector above = Load<Vector>(lanes.Above[side], First);
      const Vector nearer = ahead & ~AtLeast(x, above);
      Store(lanes.Above[side], First, (x & nearer) | (above & ~nearer));
    }
  };
  (count(std::integral_constant<std::size_t, Vectors * Width>{}), ...);
}

// `count(i)`: the user's i-th counter.
template <std::size_t Width, typename CountOf>
[[gnu::always_inline]] inline void CountUser(const CountOf& count, PlaceLanes& lanes, std::size_t side) {
  // A user without calls has no ratio: the lists it would be in take no one.
  const std::optional<std::int64_t> ratio =
      PostCallRatio(count(StoredOf(Measure::MessagesPosted)), count(StoredOf(Measure::Calls)));
  const std::int64_t value = ratio.value_or(0);
  const auto lane = [&](std::size_t index) {
    const std::size_t inHalf = index % HalfLanes;
    const std::int64_t plain = inHalf < CounterCount ? count(inHalf) : inHalf == RatioLane ? value : 0;
    return index < HalfLanes ? plain : ~plain;
  };
  CountLanes<Width>(lane, ratio ? -1 : 0, lanes, side, std::make_index_sequence<2 * HalfLanes / Width>{});
}

}  // namespace place_lanes
