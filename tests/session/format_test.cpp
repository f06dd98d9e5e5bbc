/*
 * Checks the clock texts and the helpers that cut and pad short fields. The clock tests put a
 * FakeClock in place of the system clock, so the expected texts are fixed; the field helpers need
 * no set-up.
 */
#include "session/format.h"

#include <gtest/gtest.h>

#include "tests/support/fake_clock.h"

namespace {

class ClockTexts : public ::testing::Test {
 protected:
  void SetUp() override { UseClock(clock_); }
  // Puts the system clock back before clock_ is destroyed with the fixture.
  void TearDown() override { UseSystemClock(); }
  FakeClock clock_;
};

TEST_F(ClockTexts, TimeAndDateHaveTwoDigitFields) {
  // The 99 hundredths are dropped, not rounded up to second 4.
  clock_.Set({1992, 1, 1}, {9, 5, 3, 99});
  EXPECT_EQ(TimeText().View(), "09:05:03");
  EXPECT_EQ(DateText().View(), "01-01-92");
  clock_.Set({1992, 3, 7}, {0, 0, 5, 0});
  EXPECT_EQ(TimeText().View(), "00:00:05");
  EXPECT_EQ(DateText().View(), "03-07-92");
  clock_.Set({2026, 12, 22}, {23, 59, 59, 0});
  EXPECT_EQ(TimeText().View(), "23:59:59");
  EXPECT_EQ(DateText().View(), "12-22-26");
}

TEST(FieldHelpers, LeftPart) {
  EXPECT_EQ(LeftPart("12:34:56", 5).View(), "12:34");
  // A count past the end gives the whole text; zero or less gives none.
  EXPECT_EQ(LeftPart("12:34", 9).View(), "12:34");
  EXPECT_EQ(LeftPart("12:34", 0).View(), "");
  EXPECT_EQ(LeftPart("12:34", -1).View(), "");
}

TEST(FieldHelpers, PadRight) {
  // The result is exactly as wide as asked, so longer text loses its end.
  EXPECT_EQ(PadRight("123456789", 8).View(), "12345678");
  EXPECT_EQ(PadRight("", 6).View(), "      ");
  EXPECT_EQ(PadRight("45 Min", 8).View(), "45 Min  ");
  EXPECT_EQ(PadRight("exactly8", 8).View(), "exactly8");
}

TEST(FieldHelpers, FirstWords) {
  EXPECT_EQ(FirstWords("300 BAUD,N,8,1", 1).View(), "300");
  // Each single blank ends a word, so a leading blank makes the first word empty, and "ab  cd" has
  // an empty second word that leaves "ab " for two.
  EXPECT_EQ(FirstWords(" x", 1).View(), "");
  EXPECT_EQ(FirstWords("ab  cd", 2).View(), "ab ");
  EXPECT_EQ(FirstWords("one two three", 2).View(), "one two");
  EXPECT_EQ(FirstWords("one", 3).View(), "one");
  EXPECT_EQ(FirstWords("one two", 0).View(), "");
  EXPECT_EQ(FirstWords("", 1).View(), "");
}

}  // namespace
