#include "session/text_ops.h"

#include <gtest/gtest.h>

#include <climits>

#include "door/file_ops.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(ProperCase, CapitalisesEachWordAfterABlankOrAHyphen) {
  EXPECT_EQ(ProperCase("JOHN SMITH-JONES").View(), "John Smith-Jones");
  EXPECT_EQ(ProperCase("mY bbs").View(), "My Bbs");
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
  EXPECT_EQ(LongToText(INT32_MIN).View(), "-2147483648");
}

TEST(FileExists, FindsFilesAndDirectoriesWithWildcards) {
  TempDir dir;
  dir.Write("DORINFO1.DEF", "");
  dir.MakeDirectory("Files");
  EXPECT_TRUE(FileExists(PString<79>(dir.File("dorinfo1.def"))));
  EXPECT_TRUE(FileExists(PString<79>(dir.File("FILES"))));
  EXPECT_TRUE(FileExists(PString<79>(dir.File("dorinfo?.*"))));
  EXPECT_FALSE(FileExists(PString<79>(dir.File("prog_err.log"))));
}

}  // namespace
