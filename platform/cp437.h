#pragma once

// The PC's character set, code page 437, as Unicode terminals show it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Bytes Cp437ToUtf8 writes at most.
inline constexpr std::size_t MaxUtf8Bytes = 3;

// Bytes one Unicode character takes in UTF-8 at most.
inline constexpr std::size_t MaxUtf8CharacterBytes = 4;

// The Unicode character that code page 437 shows for a byte, the pictures of
// the control codes included.
char16_t Cp437ToUnicode(std::uint8_t character);

// The UTF-8 bytes of that character, written to out; returns their count.
std::size_t Cp437ToUtf8(std::uint8_t character, std::uint8_t* out);

// A text's bytes as UTF-8, each the glyph the PC's screen shows for it (NUL a
// blank), for pages that show names as the sysop's screen does.
std::string Cp437ToUtf8(std::string_view text);

// The first character of a UTF-8 text, taken off its front. An ill-formed
// sequence (a stray or missing continuation byte, an overlong form, a
// surrogate, a code beyond U+10FFFF) is U+FFFD, once for each of its maximal
// parts, as Unicode's decoders count them. The text is not empty; every call
// takes at least one byte.
char32_t TakeUtf8Character(std::string_view& text);

// The UTF-8 bytes of a character (U+10FFFF at most), written to out; returns
// their count.
std::size_t UnicodeToUtf8(char32_t character, std::uint8_t* out);

// The byte code page 437 shows the character as, for text on a caller's
// screen: '?' for a character it lacks, and for the control codes and their
// pictures too, so that no text turns into a control code on the line.
std::uint8_t Cp437FromUnicode(char32_t character);

// A UTF-8 text in code page 437, character by character (Cp437FromUnicode).
std::string Utf8ToCp437(std::string_view utf8);
