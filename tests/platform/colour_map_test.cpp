#include "platform/colour_map.h"

#include <gtest/gtest.h>

namespace {

// The sysop's console turns ANSI numbers back into PC colours with the same table.
TEST(ColourMap, IsItsOwnInverse) {
  for (std::size_t colour = 0; colour < ColourMap.size(); ++colour) EXPECT_EQ(ColourMap[ColourMap[colour]], colour);
}

}  // namespace
