#pragma once

// The counts behind the caller's places in one table of eighteen lists: for
// each list, the users it takes, those ahead of the caller and the value
// nearest above them. Every user of the walk goes through here, so the
// lists are counted side by side as lanes of 64 bits, as many to a vector
// as the processor takes: the top lists first, then the lowest ones with
// their values bit-inverted (~v keeps 64-bit values in order, reversed,
// where -v would overflow), so that every lane asks one question, "at or
// above the bound?".

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "ranking/rank_tables.h"

// One list's bounds, from the caller's value, in the list's own order.
struct ListBounds {
  std::optional<std::int64_t> Takes;  // a value at or beyond it is taken; none: the list takes none
  // By side ([0] users offered before the caller, [1] after): a value at or
  // beyond it is ahead of the caller; none: no user of that side can be.
  std::array<std::optional<std::int64_t>, 2> Ahead;
};

// A half: the eight counters as they are kept, the ratio, three spare
// lanes, so that a half is whole vectors of one, two or four lanes.
inline constexpr std::size_t HalfLanes = 12;
inline constexpr std::size_t RatioLane = CounterCount;
struct alignas(32) LaneSet {
  std::array<std::int64_t, 2 * HalfLanes> Lane{};
};
static_assert(MeasureCount == CounterCount + 1 && CounterCount < HalfLanes);

// The counts and bounds of the eighteen lists, lane by lane; by side ([0]
// before the caller, [1] after) where the side matters. A lane's value is
// a top list's as it is, a lowest list's bit-inverted.
struct PlaceLanes {
  LaneSet TakesAt{}, Takes{}, Of{};
  std::array<LaneSet, 2> AheadAt{}, CanBeAhead{}, Ahead{}, Above{};
};

class PlaceCounts {
 public:
  // Sets the bounds and counts the caller in the lists that take them.
  void Start(const OneBased<ListBounds, RankListCount>& bounds, const OneBased<bool, RankListCount>& listed);

  // One user, offered before the caller or after (later): all time's
  // counts, or the increases over a period.
  void Count(const UserRecord& user, bool later);
  void Count(const Counters& increases, bool later);

  std::int64_t Of(int list) const;
  std::int64_t Ahead(int list, bool later) const;
  // The value ranked lowest of those ahead on the side; only while Ahead is not 0.
  std::int64_t Above(int list, bool later) const;

 private:
  PlaceLanes lanes_;
};
