/*
 * Draws the first status page on the screen CallerScreen prepares and checks that the fixed texts
 * and the values next to them keep their columns.
 */
#include <gtest/gtest.h>

#include "session/session.h"
#include "terminal/status_line.h"
#include "tests/support/caller_screen.h"

namespace {

using StatusTemplates = CallerScreen;

// The bar shows template columns 1-78 from screen column 2: every value must
// end by screen column 79, whatever its width.
TEST_F(StatusTemplates, TheDoorsPageShowsTheWholeMinutesAndGraphicsMode) {
  struct Case {
    std::int16_t Minutes;
    const char* Shown;
  } cases[] = {{7, "Time Left : 7 Min   "},
               {60, "Time Left : 60 Min  "},
               {32767, "Time Left : 32767 Min"},
               {-32768, "Time Left : -32768 M"}};
  for (const Case& c : cases) {
    Session.MinutesLeft = c.Minutes;
    DrawStatusLine();
    EXPECT_EQ(ScreenRow(24, 2, 13), "Valdrek v3.7");
    // Columns 60 to 79 hold 20 characters. "Time Left : 32767 Min" has 21, so its "n" is expected
    // to be cut off.
    EXPECT_EQ(ScreenRow(24, 60, 79), std::string(c.Shown).substr(0, 20)) << c.Minutes;
  }
  EXPECT_EQ(ScreenRow(25, 2, 21), "Valdrek Door Project");
  EXPECT_EQ(ScreenRow(25, 58, 79), "Graphics Mode : [ANSI]");
  Plain();
  DrawStatusLine();
  EXPECT_EQ(ScreenRow(25, 58, 79), "Graphics Mode :       ");
}

}  // namespace
