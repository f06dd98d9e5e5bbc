#pragma once

// Arrays numbered from 1, as the door numbers its lists, entries and status
// pages; index 0 does not exist.

#include <array>
#include <cstddef>

template <typename Item, std::size_t Count>
struct OneBased {
  std::array<Item, Count> Items{};

  constexpr Item& operator[](std::size_t number) { return Items[number - 1]; }
  constexpr const Item& operator[](std::size_t number) const { return Items[number - 1]; }
  static constexpr std::size_t Size() { return Count; }
  constexpr auto begin() { return Items.begin(); }
  constexpr auto end() { return Items.end(); }
  constexpr auto begin() const { return Items.begin(); }
  constexpr auto end() const { return Items.end(); }
};
