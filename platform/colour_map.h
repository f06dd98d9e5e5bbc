#pragma once

// The PC's eight colours in ANSI's order. The mapping is its own inverse, so
// the same table turns an ANSI colour number back into the PC colour.

#include <array>
#include <cstdint>

// The ANSI colour number of each PC colour 0-7.
inline constexpr std::array<std::uint8_t, 8> ColourMap{0, 4, 2, 6, 1, 5, 3, 7};
