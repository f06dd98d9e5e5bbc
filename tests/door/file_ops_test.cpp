/*
 * Checks file lookup, directory checking and the debug log against real files in temporary
 * directories, where names are matched whatever their case. Two fixtures make such a directory the
 * current one, so relative names land in it, and set the clock and the toolkit defaults before
 * each test. A failed directory check ends the process, so those cases run as death tests, which
 * match the exit code and the screen rows printed by the exit hook.
 */
#include "door/file_ops.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "door/debug_log.h"
#include "localscreen/local_console.h"
#include "screen/video.h"
#include "session/session.h"
#include "tests/support/fake_clock.h"
#include "tests/support/screen_cells.h"
#include "tests/support/temp_dir.h"
#include "tests/support/working_directory.h"

namespace {

TEST(FileExists, FindsFilesAndDirectoriesWithWildcards) {
  TempDir dir;
  dir.Write("DORINFO1.DEF", "");
  dir.MakeDirectory("Files");
  EXPECT_TRUE(FileExists(PString<79>(dir.File("dorinfo1.def"))));
  EXPECT_TRUE(FileExists(PString<79>(dir.File("FILES"))));
  EXPECT_TRUE(FileExists(PString<79>(dir.File("dorinfo?.*"))));
  EXPECT_FALSE(FileExists(PString<79>(dir.File("prog_err.log"))));
}

std::string CurrentDirectory() {
  char path[4096];
  return getcwd(path, sizeof path) != nullptr ? path : "";
}

// A local session in a directory of its own; an end tells the first two
// rows of the local screen on standard error, and the reason is the exit code.
class Directories : public ::testing::Test {
 protected:
  void SetUp() override {
    UseClock(clock_);
    SetToolkitDefaults();
    DetectVideo();
    ResetLocalConsole();
    ColourTextScreen.fill(Cell{});
    Session.UserExitHook = [] {
      std::fprintf(stderr, "[%s|%s]\n", TrimmedScreenRow(1).c_str(), TrimmedScreenRow(2).c_str());
    };
    dir_.MakeDirectory("Sub/Inner");
    dir_.Write("plain.txt", "not a directory");
  }
  void TearDown() override { UseSystemClock(); }

  FakeClock clock_;
  TempDir dir_;
  // Declared after dir_ because its initialiser needs that path; members are destroyed in reverse,
  // so this one goes before the directory does.
  WorkingDirectory here_{dir_.Path()};
};

using DirectoriesDeathTest = Directories;

TEST_F(Directories, AnEnterableDirectoryComesBackWithOneBackslash) {
  const std::string absolute = dir_.File("Sub");
  struct Case {
    std::string Directory;
    // The name comes back as typed, not as spelt on disk. A backslash is added only when the last
    // character is not one already, so two at the end stay two.
    std::string Returned;
  } cases[] = {
      {"Sub", "Sub\\"},
      {"Sub\\", "Sub\\"},
      {"Sub\\\\", "Sub\\\\"},
      {"sub\\INNER", "sub\\INNER\\"},
      {"SUB/Inner", "SUB/Inner\\"},
      {".", ".\\"},
      {"", "\\"},
      {"\\", "\\"},
      {absolute, absolute + "\\"},
  };
  const std::string before = CurrentDirectory();
  for (const Case& c : cases) {
    EXPECT_EQ(CheckDirectory(Text255(c.Directory)).Str(), c.Returned) << c.Directory;
    // The relative cases depend on this: left inside Sub, the next lookup of Sub would fail.
    EXPECT_EQ(CurrentDirectory(), before) << c.Directory;
  }
  EXPECT_EQ(TrimmedScreenRow(1), "");
}

TEST_F(DirectoriesDeathTest, ADirectoryThatCannotBeEnteredEndsWithReasonSix) {
  // The dot in the pattern stands for the backslash. The message shows the name without its
  // closing backslash.
  EXPECT_EXIT(CheckDirectory("Sub\\Nowhere\\"), ::testing::ExitedWithCode(6),
              "\\[A Directory Change error has occured trying to locate\\|Sub.Nowhere\\]");
  EXPECT_EXIT(CheckDirectory("plain.txt"), ::testing::ExitedWithCode(6), "\\|plain.txt\\]");
  if (geteuid() != 0) {  // root enters any directory
    // Without search permission on Sub, Inner cannot be reached. The check ends only the child
    // process, so the parent goes on to restore the mode.
    chmod(dir_.File("Sub").c_str(), 0600);
    EXPECT_EXIT(CheckDirectory("Sub\\Inner"), ::testing::ExitedWithCode(6), "\\|Sub.Inner\\]");
    chmod(dir_.File("Sub").c_str(), 0700);
  }
}

TEST_F(DirectoriesDeathTest, AnUnreadableCurrentDirectoryEndsWithReasonSixAndNoLines) {
  // The block runs in the child, so the parent keeps its directory. Code 50 marks a failed
  // preparation, distinct from the expected 6.
  EXPECT_EXIT(
      {
        dir_.MakeDirectory("gone");
        if (chdir(dir_.File("gone").c_str()) != 0 || rmdir(dir_.File("gone").c_str()) != 0) _exit(50);
        CheckDirectory(Text255(dir_.File("Sub")));
      },
      ::testing::ExitedWithCode(6), "\\[\\|\\]");
}

class DebugLog : public ::testing::Test {
 protected:
  void SetUp() override {
    UseClock(clock_);
    SetToolkitDefaults();
  }
  void TearDown() override { UseSystemClock(); }

  FakeClock clock_{{1992, 3, 7}, {9, 5, 3, 0}};
  TempDir dir_;
  WorkingDirectory here_{dir_.Path()};
};

TEST_F(DebugLog, OneDatedLineAMessageOnlyWhenSwitchedOn) {
  LogDebug("not written");
  EXPECT_FALSE(dir_.Has("KQ_Debug.Log"));
  Session.DebugLog = true;
  LogDebug("first");
  LogDebug("");
  // The stamp takes 8 + 2 + 8 + 3 = 21 characters and the line holds 255 before its CR LF, so 234
  // of the 255 letters remain.
  LogDebug(Text255(std::string(255, 'm')));
  EXPECT_EQ(dir_.Read("KQ_Debug.Log"),
            "03-07-92  09:05:03   first\r\n"
            "03-07-92  09:05:03   \r\n"
            "03-07-92  09:05:03   " +
                std::string(255 - 21, 'm') + "\r\n");
}

TEST_F(DebugLog, AnExistingLogIsFoundWhateverItsCase) {
  dir_.Write("kq_debug.LOG", "older\r\n");
  Session.DebugLog = true;
  LogDebug("newer");
  EXPECT_EQ(dir_.Read("kq_debug.LOG"), "older\r\n03-07-92  09:05:03   newer\r\n");
  EXPECT_FALSE(dir_.Has("KQ_Debug.Log"));
}

}  // namespace
