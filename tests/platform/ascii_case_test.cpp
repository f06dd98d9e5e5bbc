/*
 * Checks the ASCII case functions over all 256 byte values and on whole texts: letters A to Z
 * fold, and bytes from 0x80 up stay as they are.
 */
#include "platform/ascii_case.h"

#include <gtest/gtest.h>

namespace {

TEST(AsciiCase, FoldsOnlyTheTwentySixLetters) {
  for (int code = 0; code < 256; ++code) {
    const auto character = static_cast<char>(code);
    const bool small = code >= 'a' && code <= 'z';
    const bool capital = code >= 'A' && code <= 'Z';
    // The two cases lie 32 apart: 'a' is 97 and 'A' is 65. Whatever is not a letter must come back
    // unchanged.
    EXPECT_EQ(AsciiCapital(character), small ? static_cast<char>(code - 32) : character) << code;
    EXPECT_EQ(AsciiSmall(character), capital ? static_cast<char>(code + 32) : character) << code;
  }
}

TEST(AsciiCase, SameIgnoringCaseComparesWholeTexts) {
  EXPECT_TRUE(SameIgnoringAsciiCase("User.Lst", "USER.LST"));
  EXPECT_TRUE(SameIgnoringAsciiCase("", ""));
  EXPECT_FALSE(SameIgnoringAsciiCase("USER.LST", "USER.LS"));
  EXPECT_FALSE(SameIgnoringAsciiCase("@", "`"));  // a case apart, yet not letters
  EXPECT_FALSE(SameIgnoringAsciiCase("[", "{"));
  EXPECT_FALSE(SameIgnoringAsciiCase("\x80", "\x87"));  // the PC's C cedillas stay apart
}

}  // namespace
