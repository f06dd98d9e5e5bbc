#pragma once

// Decimal whole numbers as the door's files and settings hold them: an
// optional sign, then one or more digits and nothing else. Each caller sets
// its own range from the sign and the magnitude.

#include <cstdint>
#include <optional>
#include <string_view>

struct Decimal {
  static constexpr std::uint32_t MaxMagnitude = 0xFFFFFFFF;

  bool Negative = false;
  std::uint32_t Magnitude = 0;  // stops at MaxMagnitude, so any run of digits is safe
  std::uint16_t LowBits = 0;    // of the whole magnitude, as 16-bit arithmetic leaves it
};

std::optional<Decimal> ParseDecimal(std::string_view text);
