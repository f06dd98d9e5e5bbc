/*
 * Checks the conversions between code page 437, Unicode and UTF-8 in both directions. Small
 * helpers turn one byte or a whole text into something a table of cases can be compared with, and
 * loops cover the full byte range where a table would leave gaps. The two directions are not exact
 * mirrors: every byte has a Unicode character, but the way back gives '?' for control codes, for
 * their pictures and for characters the code page lacks.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

std::string Utf8Of(std::uint8_t character) {
  // Cp437ToUtf8 returns how many bytes it wrote, and the string is built from that count.
  // Character 0 therefore gives a string of one NUL byte and not an empty one.
  std::uint8_t out[MaxUtf8Bytes];
  return std::string(reinterpret_cast<const char*>(out), Cp437ToUtf8(character, out));
}

TEST(Cp437, EveryPictureIsItsOwnCharacter) {
  std::set<char16_t> seen;
  // A set drops duplicates, so 256 entries at the end mean that no two bytes share a character.
  for (int code = 0; code < 256; ++code) seen.insert(Cp437ToUnicode(static_cast<std::uint8_t>(code)));
  EXPECT_EQ(seen.size(), 256u);
  EXPECT_EQ(Cp437ToUnicode(0x41), u'A');
  EXPECT_EQ(Cp437ToUnicode(0xC4), u'\u2500');
}

TEST(Cp437, Utf8TakesOneTwoOrThreeBytesByTheCharacter) {
  struct Case {
    std::uint8_t Character;
    std::string Utf8;
  };
  // The length follows the Unicode value, not the byte: up to U+007F takes one byte, up to U+07FF
  // two, and above that three. So 0xE0, U+03B1, takes two bytes and 0xDB, U+2588, takes three.
  const Case cases[] = {
      {0x00, std::string(1, '\0')},
      {0x41, "A"},
      {0x7E, "~"},
      {0x7F, "\u2302"},  // the house, past ASCII although below 0x80
      {0x80, "\u00C7"},
      {0xA8, "\u00BF"},
      {0xDB, "\u2588"},
      {0xE0, "\u03B1"},
      {0xFF, "\u00A0"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8Of(c.Character), c.Utf8) << int{c.Character};
}

TEST(Cp437, Utf8NeverExceedsItsBound) {
  for (int code = 0; code < 256; ++code) EXPECT_LE(Utf8Of(static_cast<std::uint8_t>(code)).size(), MaxUtf8Bytes);
}

// TakeUtf8Character removes what it decoded from the front of the view. The loop ends because even
// an ill-formed part takes at least one byte away.
std::vector<char32_t> Decoded(std::string_view utf8) {
  std::vector<char32_t> characters;
  while (!utf8.empty()) characters.push_back(TakeUtf8Character(utf8));
  return characters;
}

// Well-formed text of one to four bytes a character, and each kind of
// ill-formed sequence with as many U+FFFD as Unicode's maximal parts give.
TEST(Utf8, DecodesEachCharacterAndEachIllFormedPartAsOneReplacement) {
  // A part is as long as it could still begin a valid sequence. E6 97 could, so the two bytes give
  // one U+FFFD; after ED only 80 to 9F may follow, so in ED A0 80 each byte gives its own.
  struct Case {
    const char* What;
    std::string Bytes;
    std::vector<char32_t> Characters;
  } cases[] = {
      {"ASCII", "Ab~", {U'A', U'b', U'~'}},
      {"NUL", std::string(1, '\0'), {0}},
      {"two bytes", "\xC3\xA9", {0xE9}},
      {"three bytes", "\xE6\x97\xA5", {0x65E5}},
      {"four bytes", "\xF0\x9F\x98\x80", {0x1F600}},
      {"the highest code", "\xF4\x8F\xBF\xBF", {0x10FFFF}},
      {"a stray continuation byte",
       "a\x80"
       "b",
       {U'a', 0xFFFD, U'b'}},
      {"an overlong slash", "\xC0\xAF", {0xFFFD, 0xFFFD}},
      {"an overlong three-byte form", "\xE0\x80\xAF", {0xFFFD, 0xFFFD, 0xFFFD}},
      {"a surrogate", "\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},
      {"past U+10FFFF", "\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
      {"a lead byte that never leads", "\xF5\xFF", {0xFFFD, 0xFFFD}},
      {"a sequence cut by the end", "\xE6\x97", {0xFFFD}},
      {"a sequence cut by another character", "\xF0\x9F\x98z", {0xFFFD, U'z'}},
  };
  for (const Case& c : cases) EXPECT_EQ(Decoded(c.Bytes), c.Characters) << c.What;
}

TEST(Utf8, EncodesWhatItDecodes) {
  // These are mostly the edges where the length changes: 0x7F is the last code of one byte, 0x7FF
  // of two, 0xFFFF of three and 0x10FFFF of four. The view must be empty afterwards, which shows
  // that decoding took exactly the bytes that encoding wrote.
  for (const char32_t code : {char32_t{0}, char32_t{0x7F}, char32_t{0x80}, char32_t{0x7FF}, char32_t{0x800},
                              char32_t{0xFFFD}, char32_t{0xFFFF}, char32_t{0x10000}, char32_t{0x10FFFF}}) {
    std::uint8_t bytes[MaxUtf8CharacterBytes];
    const std::size_t count = UnicodeToUtf8(code, bytes);
    std::string_view text(reinterpret_cast<const char*>(bytes), count);
    EXPECT_EQ(TakeUtf8Character(text), code) << std::hex << static_cast<std::uint32_t>(code);
    EXPECT_TRUE(text.empty()) << std::hex << static_cast<std::uint32_t>(code);
  }
}

// Every character of the upper half goes back to its byte; ASCII stays as
// it is; what code page 437 lacks is '?', and so are the control codes and
// their pictures, which would be control codes on the caller's line.
TEST(Cp437, FromUnicodeGivesEachPrintableCharacterItsByte) {
  for (int code = 0x20; code < 0x100; ++code) {
    const auto byte = static_cast<std::uint8_t>(code);
    // Byte 0x7F is the house, U+2302, one of the pictures that come back as '?', so it cannot make
    // the round trip.
    if (byte == 0x7F) continue;
    EXPECT_EQ(Cp437FromUnicode(Cp437ToUnicode(byte)), byte) << code;
  }
  struct Case {
    char32_t Character;
    std::uint8_t Byte;
  } cases[] = {
      {U'\u263A', '?'},  {U'\u2302', '?'},  {0x1B, '?'},       {0x0A, '?'},       {0x7F, '?'},
      {0x00, '?'},       {U'\u65E5', '?'},  {0x1F600, '?'},    {0xFFFD, '?'},     {U'\u0301', '?'},
      {U'\u00E9', 0x82}, {U'\u2550', 0xCD}, {U'\u00A0', 0xFF}, {U'\u03B1', 0xE0}, {U' ', ' '},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Cp437FromUnicode(c.Character), c.Byte) << std::hex << static_cast<std::uint32_t>(c.Character);
}

TEST(Cp437, FromUtf8TextGivesOneByteACharacter) {
  struct Case {
    const char* Utf8;
    const char* Cp437;
  } cases[] = {
      {"", ""},
      {"Joe Smith", "Joe Smith"},
      {"Ren\u00E9e \u00C7elik",
       "Ren\x82"
       "e \x80"
       "elik"},
      {"\u2554\u2550\u2557", "\xC9\xCD\xBB"},
      {"\u65E5\u672C\u8A9E", "???"},
      {"hi \U0001F600", "hi ?"},
      {"e\u0301", "e?"},
      {"esc\x1B[2J", "esc?[2J"},
      {"bad\xFF"
       "byte",
       "bad?byte"},
  };
  // Characters are converted one by one without being composed: "e" followed by the combining
  // accent U+0301 gives "e?", while the single character U+00E9 has a byte of its own.
  for (const Case& c : cases) EXPECT_EQ(Utf8ToCp437(c.Utf8), c.Cp437) << c.Utf8;
}

}  // namespace
