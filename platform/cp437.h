#pragma once

// The PC's character set, code page 437, as Unicode terminals show it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Bytes Cp437ToUtf8 writes at most.
inline constexpr std::size_t MaxUtf8Bytes = 3;

// The Unicode character that code page 437 shows for a byte, the pictures of
// the control codes included.
char16_t Cp437ToUnicode(std::uint8_t character);

// The UTF-8 bytes of that character, written to out; returns their count.
std::size_t Cp437ToUtf8(std::uint8_t character, std::uint8_t* out);

// A text's bytes as UTF-8, each the glyph the PC's screen shows for it (NUL a
// blank), for pages that show names as the sysop's screen does.
std::string Cp437ToUtf8(std::string_view text);
