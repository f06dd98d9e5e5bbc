/*
 * Reads a signed decimal strictly, keeping a clamped magnitude and a wrapped 16-bit one side by
 * side; a lone sign or any stray character gives nothing.
 */
#include "platform/decimal.h"

#include <algorithm>

std::optional<Decimal> ParseDecimal(std::string_view text) {
  Decimal number;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    number.Negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  for (const char digit : text) {
    if (digit < '0' || digit > '9') return std::nullopt;
    const auto value = static_cast<std::uint32_t>(digit - '0');
    // Wraps modulo 65536 at each digit: "70000" leaves 4464 here, while Magnitude holds 70000.
    number.LowBits = static_cast<std::uint16_t>(number.LowBits * 10u + value);
    number.Magnitude = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::uint64_t{number.Magnitude} * 10u + value, Decimal::MaxMagnitude));
  }
  return number;
}
