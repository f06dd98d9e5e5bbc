/*
 * Checks the letter-case, trimming and number-to-text helpers, including empty text and bytes
 * outside ASCII.
 */
#include "session/text_ops.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(ProperCase, CapitalisesEachWordAfterABlankOrAHyphen) {
  EXPECT_EQ(ProperCase("JOHN SMITH-JONES").View(), "John Smith-Jones");
  EXPECT_EQ(ProperCase("mY bbs").View(), "My Bbs");
  // An apostrophe starts no new word, the digit takes the word's first place so "nd" stays small,
  // and the byte above 127 passes unchanged.
  EXPECT_EQ(ProperCase("o'neil 2nd\x8E").View(), "O'neil 2nd\x8E");
  EXPECT_EQ(ProperCase("").View(), "");
}

TEST(UpperCase, ChangesOnlyAToZ) { EXPECT_EQ(UpperCase("my bbs \x84-1").View(), "MY BBS \x84-1"); }

TEST(Trim, RemovesBlanksButNotTabs) {
  EXPECT_EQ(TrimRight("  45  ").View(), "  45");
  EXPECT_EQ(TrimLeft("  45  ").View(), "45  ");
  EXPECT_EQ(TrimLeft("\t45").View(), "\t45");
  EXPECT_EQ(TrimRight("     ").View(), "");
  EXPECT_EQ(TrimLeft("     ").View(), "");
}

TEST(LongToText, WritesSignedDecimalWithoutPadding) {
  EXPECT_EQ(LongToText(0).View(), "0");
  EXPECT_EQ(LongToText(10000000).View(), "10000000");
  EXPECT_EQ(LongToText(-42).View(), "-42");
  // This value has no positive counterpart in 32 bits, so negating it there before writing the
  // digits would overflow.
  EXPECT_EQ(LongToText(INT32_MIN).View(), "-2147483648");
}

}  // namespace
