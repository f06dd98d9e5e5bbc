#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

std::string Utf8Of(std::uint8_t character) {
  std::uint8_t out[MaxUtf8Bytes];
  return std::string(reinterpret_cast<const char*>(out), Cp437ToUtf8(character, out));
}

TEST(Cp437, EveryPictureIsItsOwnCharacter) {
  std::set<char16_t> seen;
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

}  // namespace
