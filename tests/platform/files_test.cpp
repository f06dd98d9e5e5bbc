/*
 * Checks how DOS spellings of paths find files on a case-sensitive disk: resolving a name,
 * matching wildcards, opening, and appending to a log. The fixture lays out a small tree in mixed
 * case, and the tests ask for it in other spellings. Wildcard matching and the splitting off of a
 * folder are also tested on bare strings, without a disk.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/temp_dir.h"

namespace {

class CaseBlindFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.MakeDirectory("Telegard/Data");
    dir_.Write("Telegard/Data/user.lst", "users");
    dir_.Write("dorinfo1.def", "drop");
    dir_.Write("Valdrek.CFG", "config");
  }
  std::string In(std::string_view name) const { return dir_.Path() + "/" + std::string(name); }
  TempDir dir_;
};

TEST_F(CaseBlindFiles, FindsTheNameWhateverItsCase) {
  EXPECT_EQ(ResolveDosPath(In("DORINFO1.DEF")), In("dorinfo1.def"));
  EXPECT_EQ(ResolveDosPath(In("valdrek.cfg")), In("Valdrek.CFG"));
  EXPECT_EQ(ResolveDosPath(In("TELEGARD/DATA/USER.LST")), In("Telegard/Data/user.lst"));
}

TEST_F(CaseBlindFiles, BackslashSeparatesDirectories) {
  std::string dosPath = dir_.Path() + "\\TELEGARD\\data\\USER.LST";
  EXPECT_EQ(ResolveDosPath(dosPath), In("Telegard/Data/user.lst"));
}

// Folders that exist take the disk's spelling, and from the first missing part on the caller's is
// kept: telegard becomes Telegard, while NEW and the file name stay as given.
TEST_F(CaseBlindFiles, AMissingFileKeepsTheDoorsSpelling) {
  EXPECT_EQ(ResolveDosPath(In("PROG_ERR.LOG")), In("PROG_ERR.LOG"));
  EXPECT_EQ(ResolveDosPath(In("telegard/NEW/PROG_ERR.LOG")), In("Telegard/NEW/PROG_ERR.LOG"));
}

TEST_F(CaseBlindFiles, AnExactSpellingWinsOverOtherCases) {
  dir_.Write("DORINFO1.DEF", "exact");
  EXPECT_EQ(ResolveDosPath(In("DORINFO1.DEF")), In("DORINFO1.DEF"));
  EXPECT_EQ(ResolveDosPath(In("dorinfo1.def")), In("dorinfo1.def"));
  // With two other spellings the choice never varies.
  EXPECT_EQ(ResolveDosPath(In("Dorinfo1.Def")), In("DORINFO1.DEF"));
}

// A directory counts as an entry like a file does, and a pattern in a folder that does not exist
// simply matches nothing.
TEST_F(CaseBlindFiles, WildcardsMatchEntriesOfEveryKind) {
  struct Case {
    const char* Pattern;
    bool Matches;
  } cases[] = {
      {"DORINFO?.DEF", true},
      {"dorinfo*", true},
      {"*.cfg", true},
      {"*.*", true},
      {"TELEGARD", true},
      {"tele*", true},
      {"*.LOG", false},
      {"DORINFO??.DEF", false},
      {"telegard/data/*.lst", true},
      {"telegard/data/U?ER.*", true},
      {"nodir/*.*", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DirectoryEntryMatches(In(c.Pattern)), c.Matches) << c.Pattern;
  }
}

// The pattern *.* also takes a name without a dot. A question mark stands for exactly one
// character, so u?r cannot cover the two letters between U and R in USER.
TEST(Wildcards, FollowTheDosRules) {
  EXPECT_TRUE(WildcardMatch("*.*", "README"));
  EXPECT_TRUE(WildcardMatch("USER.*", "user"));
  EXPECT_TRUE(WildcardMatch("u*r.l?t", "USER.LST"));
  EXPECT_FALSE(WildcardMatch("u?r.lst", "USER.LST"));
  EXPECT_TRUE(WildcardMatch("*", ""));
  EXPECT_FALSE(WildcardMatch("?", ""));
}

TEST_F(CaseBlindFiles, LogEntriesAreAppendedWhole) {
  const std::string log = In("PROG_ERR.LOG");
  AppendLogEntry(log, "first\r\n");
  // The first entry created the file in capitals; this other spelling must find it and not start a
  // second log beside it.
  AppendLogEntry(In("prog_err.log"), "second\r\n");
  EXPECT_EQ(dir_.Read("PROG_ERR.LOG"), "first\r\nsecond\r\n");
  EXPECT_FALSE(dir_.Has("prog_err.log"));
}

TEST_F(CaseBlindFiles, OpensTheCaseBlindName) {
  const int descriptor = OpenDosFile(In("VALDREK.CFG"), O_RDONLY);
  // Stops the test here on failure, since the read below needs an open descriptor.
  ASSERT_GE(descriptor, 0);
  char bytes[6] = {};
  EXPECT_EQ(read(descriptor, bytes, sizeof bytes), 6);
  close(descriptor);
  EXPECT_EQ(std::string(bytes, 6), "config");
}

// A bare name lies in the current folder, and a file in the root keeps the slash as its folder
// instead of an empty string.
TEST(FolderOf, TheFolderAPathNames) {
  EXPECT_EQ(FolderOf("Valdrek.db"), ".");
  EXPECT_EQ(FolderOf("/Valdrek.db"), "/");
  EXPECT_EQ(FolderOf("/bbs/data/Valdrek.db"), "/bbs/data");
  EXPECT_EQ(FolderOf("history/Valdrek.db"), "history");
}

}  // namespace
