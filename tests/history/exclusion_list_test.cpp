/*
 * Checks which users a file of names leaves out of the ranking, and what is told when the file
 * cannot serve. Each test writes files into a temporary directory, loads one and asks IsExcluded
 * about made-up user records. The loaded list is state of the process, not an object the tests
 * hold, so a load has to come before the questions.
 */
#include "history/exclusion_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "history/history_settings.h"
#include "tests/support/temp_dir.h"

namespace {

UserRecord Named(std::string_view name, std::string_view utf8Name = {}) {
  UserRecord user;
  user.Name = name;
  user.Utf8Name = utf8Name;
  return user;
}

class ExclusionList : public ::testing::Test {
 protected:
  // Loading with no path empties the list, so that one test's names do not reach the next.
  void TearDown() override {
    std::string ignored;
    LoadExclusionList(std::nullopt, ignored);
  }

  bool Load(const std::string& path, std::string& problem) { return LoadExclusionList(path, problem); }
  void LoadText(std::string_view text) {
    directory_.Write("EXCLUDE.TXT", text);
    std::string problem;
    ASSERT_TRUE(Load(directory_.File("EXCLUDE.TXT"), problem)) << problem;
  }

  TempDir directory_;
};

TEST_F(ExclusionList, NamesAreComparedWholeWithoutRegardToCaseOrBlanks) {
  // One text mixes the cases: a byte order mark, both kinds of line end, blanks around a name, an
  // empty line, and a name in UTF-8 beside one in code page 437. A lone 0x99 is not valid UTF-8,
  // which lets that last line be told apart.
  LoadText("\xEF\xBB\xBFSysop's Bot\r\n  the lurker \t\r\n\r\nj\xC3\xB6rg m\xC3\xBCller\n\x99RJAN\nZED");
  struct Case {
    UserRecord User;
    bool Excluded;
  } cases[] = {
      {Named("SYSOP'S BOT"), true},
      {Named("sysop's bot"), true},
      {Named("Sysop's Bot2"), false},
      {Named("Sysop"), false},
      {Named("THE LURKER"), true},
      {Named(" The Lurker "), true},
      {Named("J\x99RG M\x9ALLER"), true},               // code page 437 capitals against UTF-8 small letters
      {Named("\x94rjan"), true},                        // the list's code page 437 line, a DOS editor's
      {Named("ZED"), true},                             // the last line needs no line end
      {Named("X", "J\xC3\x96RG M\xC3\x9CLLER"), true},  // the UTF-8 name where the base keeps one
      {Named("JORG MULLER"), false},
      {Named(""), false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsExcluded(c.User), c.Excluded) << c.User.Name.Str();
}

TEST_F(ExclusionList, NoSettingNoList) {
  std::string problem;
  EXPECT_TRUE(LoadExclusionList(std::nullopt, problem));
  EXPECT_FALSE(IsExcluded(Named("NONE")));
  EXPECT_EQ(problem, "");
}

TEST_F(ExclusionList, AFileThatIsNoListOfNamesIsToldAndLeavesNoOneOut) {
  const std::string missing = directory_.File("MISSING.TXT");
  directory_.MakeDirectory("FOLDER");
  // Opening a FIFO for reading normally blocks until a writer comes, so a loader that did so would
  // hang here instead of failing.
  ASSERT_EQ(mkfifo(directory_.File("FIFO").c_str(), 0600), 0);
  // 1,048,577 bytes, one more than a megabyte.
  directory_.Write("HUGE.TXT", std::string((1 << 20) + 1, 'A'));
  struct Case {
    std::string Path;
    std::string Problem;
  } cases[] = {
      {missing, missing + ": No such file or directory"},
      {directory_.File("FOLDER"), directory_.File("FOLDER") + " is not a file of names"},
      {directory_.File("FIFO"), directory_.File("FIFO") + " is not a file of names"},
      {directory_.File("HUGE.TXT"),
       directory_.File("HUGE.TXT") + " is larger than a megabyte, too large for a list of names"},
  };
  // A list is in force before the failing loads, so one that kept the former names would still
  // exclude NONE.
  LoadText("NONE");
  for (const Case& c : cases) {
    std::string problem;
    EXPECT_FALSE(Load(c.Path, problem)) << c.Path;
    EXPECT_EQ(problem, c.Problem);
    EXPECT_FALSE(IsExcluded(Named("NONE"))) << c.Path;
  }
}

TEST_F(ExclusionList, TheFileIsFoundWhateverItsCase) {
  directory_.Write("exclude.txt", "GONE\n");
  std::string problem;
  ASSERT_TRUE(Load(directory_.Path() + "/EXCLUDE.TXT", problem)) << problem;
  EXPECT_TRUE(IsExcluded(Named("gone")));
}

}  // namespace
