/*
 * Checks PString, a text with a fixed maximum length that cuts what does not fit, whether it is
 * built, assigned, appended to or joined.
 */
#include "platform/pstring.h"

#include <gtest/gtest.h>

#include <string>

TEST(PString, CutsToItsDeclaredMaximum) {
  const PString<5> field("ABCDEFG");
  EXPECT_EQ(field.View(), "ABCDE");
  EXPECT_EQ(field.Length(), 5u);

  const Text255 full(std::string(300, 'x'));
  EXPECT_EQ(full.Length(), 255u);
}

TEST(PString, AssigningFromAWiderTextCutsIt) {
  const Text255 name("A name that is longer than the thirty-six characters kept");
  const PString<36> kept = name;
  EXPECT_EQ(kept.View(), "A name that is longer than the thirt");
}

TEST(PString, AppendingStopsAtTheMaximum) {
  PString<4> text("ab");
  text.Append("cdef");
  EXPECT_EQ(text.View(), "abcd");
  text.Append('z');
  EXPECT_EQ(text.View(), "abcd");
}

TEST(PString, ConcatenationIsCutAt255) {
  const Text255 left(std::string(200, 'a'));
  const Text255 joined = left + std::string(100, 'b');
  EXPECT_EQ(joined.Length(), 255u);
  // Indexes start at 0, so the 200 letters 'a' fill 0 to 199 and the first 'b' is at 200; only 55
  // of the 100 still fit.
  EXPECT_EQ(joined[199], 'a');
  EXPECT_EQ(joined[200], 'b');
  EXPECT_EQ(("Node : " + PString<2>("01")).View(), "Node : 01");
}

TEST(PString, KeepsEveryByteOfCodePage437) {
  // The length 5 is given because the fourth byte is NUL and would otherwise end the text there.
  const Text255 frame(std::string_view("\xDA\xC4\xBF\x00\xFE", 5));
  ASSERT_EQ(frame.Length(), 5u);
  EXPECT_EQ(static_cast<unsigned char>(frame[0]), 0xDA);
  EXPECT_EQ(frame[3], '\0');
  EXPECT_EQ(static_cast<unsigned char>(frame[4]), 0xFE);
}
