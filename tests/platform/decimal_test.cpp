/*
 * Checks ParseDecimal, which takes a whole text as one decimal number or refuses it. An accepted
 * number comes back as a sign, a magnitude that stops at a ceiling, and its low 16 bits.
 */
#include "platform/decimal.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ParseDecimal, TakesAnOptionalSignThenDigitsOnly) {
  struct Case {
    std::string_view Text;
    bool Valid;
    bool Negative;
    std::uint32_t Magnitude;
  };
  // Blanks, a second sign, a point or trailing letters make the whole text invalid; no leading
  // part is kept. "-0" keeps its sign although its magnitude is 0.
  const Case cases[] = {
      {"0", true, false, 0},    {"007", true, false, 7},   {"+12", true, false, 12},  {"-12", true, true, 12},
      {"-0", true, true, 0},    {"", false, false, 0},     {"+", false, false, 0},    {"-", false, false, 0},
      {"+-1", false, false, 0}, {"1 ", false, false, 0},   {" 1", false, false, 0},   {"1.5", false, false, 0},
      {"12a", false, false, 0}, {"\xB3", false, false, 0}, {"0x1F", false, false, 0}, {"1-", false, false, 0},
  };
  for (const Case& c : cases) {
    const std::optional<Decimal> number = ParseDecimal(c.Text);
    ASSERT_EQ(number.has_value(), c.Valid) << c.Text;
    if (!number) continue;
    EXPECT_EQ(number->Negative, c.Negative) << c.Text;
    EXPECT_EQ(number->Magnitude, c.Magnitude) << c.Text;
  }
}

TEST(ParseDecimal, KeepsTheLow16BitsAndStopsTheMagnitudeAtItsCeiling) {
  struct Case {
    std::string_view Text;
    std::uint32_t Magnitude;
    std::uint16_t LowBits;
  };
  // The low bits have to be worked out apart from the capped magnitude: 4294967296 is 2^32, whose
  // low 16 bits are 0, while the ceiling 4294967295 would give 65535.
  const Case cases[] = {
      {"65535", 65535, 65535},
      {"65536", 65536, 0},
      {"65537", 65537, 1},
      {"4294967295", Decimal::MaxMagnitude, 65535},
      {"4294967296", Decimal::MaxMagnitude, 0},
      {"100000000000000000000", Decimal::MaxMagnitude, 0},  // 10^20 = 2^20 * 5^20
      {"00000000000000000000000000000000000042", 42, 42},
  };
  for (const Case& c : cases) {
    const std::optional<Decimal> number = ParseDecimal(c.Text);
    ASSERT_TRUE(number) << c.Text;
    EXPECT_EQ(number->Magnitude, c.Magnitude) << c.Text;
    EXPECT_EQ(number->LowBits, c.LowBits) << c.Text;
  }
}

}  // namespace
