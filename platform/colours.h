#pragma once

// The PC's text colours: background 0-7, foreground 0-15 (8-15 the bright
// forms of 0-7) and blink 0 or 1. Each is a type of its own, so that a call
// with two of them swapped does not compile.

#include <cstdint>

struct Background {
  constexpr explicit Background(std::uint8_t value) : Value(value) {}
  friend constexpr bool operator==(Background, Background) = default;
  std::uint8_t Value;
};

struct Foreground {
  constexpr explicit Foreground(std::uint8_t value) : Value(value) {}
  friend constexpr bool operator==(Foreground, Foreground) = default;
  std::uint8_t Value;
};

struct Blink {
  constexpr explicit Blink(std::uint8_t value) : Value(value) {}
  friend constexpr bool operator==(Blink, Blink) = default;
  std::uint8_t Value;
};

inline constexpr Foreground Black{0};
inline constexpr Foreground Blue{1};
inline constexpr Foreground Green{2};
inline constexpr Foreground Cyan{3};
inline constexpr Foreground Red{4};
inline constexpr Foreground Magenta{5};
inline constexpr Foreground Brown{6};
inline constexpr Foreground LightGrey{7};
inline constexpr Foreground DarkGrey{8};
inline constexpr Foreground LightBlue{9};
inline constexpr Foreground LightGreen{10};
inline constexpr Foreground LightCyan{11};
inline constexpr Foreground LightRed{12};
inline constexpr Foreground LightMagenta{13};
inline constexpr Foreground Yellow{14};
inline constexpr Foreground White{15};

inline constexpr Background OnBlack{0};
inline constexpr Background OnBlue{1};
inline constexpr Background OnGreen{2};
inline constexpr Background OnCyan{3};
inline constexpr Background OnRed{4};
inline constexpr Background OnMagenta{5};
inline constexpr Background OnBrown{6};
inline constexpr Background OnLightGrey{7};

inline constexpr Blink Steady{0};
inline constexpr Blink Blinking{1};
