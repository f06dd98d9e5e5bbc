/*
 * Checks how SequenceParameters gathers the numbers of an escape sequence when ReadParameters
 * hands it digits and separators one character at a time, with room for three numbers.
 */
#include "localscreen/sequence_parameters.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

// The numbers of a sequence's middle, and whether all of them found room.
struct Read {
  SequenceParameters<3> Parameters;
  bool Fitted = true;
};

Read ReadParameters(std::string_view middle) {
  Read read;
  for (const char character : middle) {
    if (character == ';') {
      // Separator comes first so that it is called even after a refusal; one refusal keeps Fitted
      // false.
      read.Fitted = read.Parameters.Separator() && read.Fitted;
    } else {
      read.Parameters.Digit(static_cast<std::uint8_t>(character));
    }
  }
  return read;
}

TEST(SequenceParameters, MissingNumbersReadAsZero) {
  struct Case {
    std::string_view Middle;
    std::size_t Count;
    int First, Second, Third;
  };
  // Digits and separators both open a number: an empty middle gives a count of 0, a lone separator
  // 2.
  const Case cases[] = {
      {"", 0, 0, 0, 0},   {"7", 1, 7, 0, 0},      {";", 2, 0, 0, 0},
      {";5", 2, 0, 5, 0}, {"12;;3", 3, 12, 0, 3}, {"0040;1", 2, 40, 1, 0},
  };
  for (const Case& c : cases) {
    const Read read = ReadParameters(c.Middle);
    EXPECT_TRUE(read.Fitted) << c.Middle;
    EXPECT_EQ(read.Parameters.Count(), c.Count) << c.Middle;
    EXPECT_EQ(read.Parameters[0], c.First) << c.Middle;
    EXPECT_EQ(read.Parameters[1], c.Second) << c.Middle;
    EXPECT_EQ(read.Parameters[2], c.Third) << c.Middle;
    EXPECT_EQ(read.Parameters[3], 0) << c.Middle;  // past the room there is
  }
}

TEST(SequenceParameters, ANumberIsHeldAt9999) {
  EXPECT_EQ(ReadParameters("9999").Parameters[0], 9999);
  EXPECT_EQ(ReadParameters("10000").Parameters[0], 9999);
  EXPECT_EQ(ReadParameters("99999999999999999999;2").Parameters[0], 9999);
}

TEST(SequenceParameters, ASeparatorPastTheRoomIsRefusedAndTheLastNumberGrowsOn) {
  const Read read = ReadParameters("1;2;3;4");
  EXPECT_FALSE(read.Fitted);
  EXPECT_EQ(read.Parameters.Count(), 3u);
  // The refused separator leaves the third number open, so the 4 joins the 3: 3 * 10 + 4 = 34.
  EXPECT_EQ(read.Parameters[2], 34);  // its owner swallows such a sequence
}

}  // namespace
