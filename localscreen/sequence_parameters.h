#pragma once

// The numbers of an ANSI control sequence (ESC [ n ; n ... final), read the
// same way by the console emulator and the key decoder: at most Size numbers,
// each held at 9999, and a number not given reads as 0.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

template <std::size_t Size>
class SequenceParameters {
 public:
  void Clear() {
    values_.fill(0);
    count_ = 0;
  }

  void Digit(std::uint8_t digit) {
    if (count_ == 0) count_ = 1;
    int& value = values_[count_ - 1];
    value = std::min(value * 10 + (digit - '0'), MaxValue);
  }

  // A ';' begins the next number; false when there is no room for it.
  bool Separator() {
    if (count_ == 0) count_ = 1;
    if (count_ == Size) return false;
    ++count_;
    return true;
  }

  std::size_t Count() const { return count_; }  // numbers begun
  int operator[](std::size_t index) const { return index < count_ ? values_[index] : 0; }

 private:
  static constexpr int MaxValue = 9999;

  std::array<int, Size> values_{};
  std::size_t count_ = 0;
};
