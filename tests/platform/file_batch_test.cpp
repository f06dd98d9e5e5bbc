/*
 * Checks that a FileBatch replaces a set of files in one directory together or not at all. Add
 * writes the new contents aside, Commit renames them into place, and Discard or destruction drops
 * them. A batch holds the directory from its first Add until it commits or is given up, so another
 * batch's Add waits meanwhile. The tests compare the contents and the full list of names, so that
 * a leftover temporary file shows up as well.
 */
#include "platform/file_batch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "tests/support/temp_dir.h"

namespace {

std::set<std::string> Names(const std::string& directory) {
  std::set<std::string> names;
  // Every entry counts, whatever its name, so a temporary file left behind makes the comparison
  // fail.
  for (const auto& entry : std::filesystem::directory_iterator(directory)) names.insert(entry.path().filename());
  return names;
}

class FileBatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("a.txt", "old a");
    dir_.Write("b.txt", "old b");
  }
  TempDir dir_;
};

TEST_F(FileBatchTest, NothingIsReplacedBeforeEveryFileIsWrittenThenAllAre) {
  FileBatch batch(dir_.Path());
  ASSERT_TRUE(batch.Add("a.txt", "new a"));
  ASSERT_TRUE(batch.Add("c.txt", "new c"));
  EXPECT_EQ(dir_.Read("a.txt"), "old a");
  EXPECT_FALSE(dir_.Has("c.txt"));
  ASSERT_TRUE(batch.Commit());
  EXPECT_EQ(dir_.Read("a.txt"), "new a");
  EXPECT_EQ(dir_.Read("b.txt"), "old b");
  EXPECT_EQ(dir_.Read("c.txt"), "new c");
  EXPECT_EQ(Names(dir_.Path()), (std::set<std::string>{"a.txt", "b.txt", "c.txt"}));
}

TEST_F(FileBatchTest, NewFilesGetTheModeOfTheUmask) {
  // New files start from mode 0666, and the mask 027 takes away group write and all rights of
  // others, which leaves 0640. The mask belongs to the whole process, so it is put back before an
  // assertion can leave the test.
  const mode_t old = umask(027);
  FileBatch batch(dir_.Path());
  const bool written = batch.Add("c.txt", "c") && batch.Commit();
  umask(old);
  ASSERT_TRUE(written);
  struct stat status {};
  ASSERT_EQ(stat(dir_.File("c.txt").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
}

TEST_F(FileBatchTest, ABatchGivenUpOrDestroyedLeavesTheOldFilesAndNoTemporary) {
  {
    FileBatch batch(dir_.Path());
    ASSERT_TRUE(batch.Add("a.txt", "new a"));
    // Covers both ways to give up: Discard drops a.txt and leaves the batch usable, then the
    // closing brace destroys the batch with b.txt still uncommitted.
    batch.Discard();
    ASSERT_TRUE(batch.Add("b.txt", "new b"));
  }
  EXPECT_EQ(Names(dir_.Path()), (std::set<std::string>{"a.txt", "b.txt"}));
  EXPECT_EQ(dir_.Read("a.txt"), "old a");
  EXPECT_EQ(dir_.Read("b.txt"), "old b");
}

TEST_F(FileBatchTest, AFileThatCannotBeMadeNamesTheDirectory) {
  const std::string missing = dir_.File("missing");
  FileBatch batch(missing);
  EXPECT_FALSE(batch.Add("a.txt", "a"));
  EXPECT_EQ(batch.Error().Path, missing);
  EXPECT_EQ(batch.Error().Errno, ENOENT);
}

// A directory in the way of one name makes its rename fail: the files
// renamed before it get their old selves back, a new one is taken away.
TEST_F(FileBatchTest, ARenameThatFailsPutsBackTheFilesRenamedBeforeIt) {
  dir_.MakeDirectory("taken");
  dir_.Write("taken/inside", "x");
  // In the first round the blocked name is renamed first and there is nothing to put back. In the
  // second a.txt and c.txt go before it, so a.txt must get its old text again and c.txt must
  // vanish. Both rounds must leave the directory as they found it.
  for (const bool first : {true, false}) {
    FileBatch batch(dir_.Path());
    if (!first) {
      ASSERT_TRUE(batch.Add("a.txt", "new a"));
      ASSERT_TRUE(batch.Add("c.txt", "new c"));
    }
    ASSERT_TRUE(batch.Add("taken", "a directory is in the way"));
    ASSERT_TRUE(batch.Add("b.txt", "new b"));
    EXPECT_FALSE(batch.Commit());
    EXPECT_EQ(batch.Error().Path, dir_.File("taken"));
    EXPECT_FALSE(batch.Error().Replaced);
    EXPECT_EQ(dir_.Read("a.txt"), "old a");
    EXPECT_EQ(dir_.Read("b.txt"), "old b");
    EXPECT_EQ(Names(dir_.Path()), (std::set<std::string>{"a.txt", "b.txt", "taken"}));
  }
}

// Two batches into one directory at once: the second waits at its first
// file until the first batch has renamed all of its own into place.
TEST_F(FileBatchTest, ASecondBatchIntoTheDirectoryWaitsForTheFirst) {
  FileBatch first(dir_.Path());
  ASSERT_TRUE(first.Add("a.txt", "first a"));
  std::atomic<bool> secondAdded = false;
  std::thread other([&] {
    FileBatch second(dir_.Path());
    const bool added = second.Add("a.txt", "second a");
    secondAdded = true;
    EXPECT_TRUE(added && second.Add("b.txt", "second b") && second.Commit());
  });
  // Gives the other thread time to reach its Add. On a slow machine the thread may not have got
  // that far, in which case the check below passes without proving the wait; it cannot fail for
  // that reason.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(secondAdded) << "the second batch did not wait";
  ASSERT_TRUE(first.Add("b.txt", "first b"));
  ASSERT_TRUE(first.Commit());
  // The join can return only because Commit has let the second batch in. That batch commits last,
  // so its texts are the ones that remain.
  other.join();
  EXPECT_EQ(dir_.Read("a.txt"), "second a");
  EXPECT_EQ(dir_.Read("b.txt"), "second b");
  // A batch given up lets the next one in too.
  FileBatch abandoned(dir_.Path());
  ASSERT_TRUE(abandoned.Add("a.txt", "never"));
  abandoned.Discard();
  FileBatch after(dir_.Path());
  EXPECT_TRUE(after.Add("a.txt", "after a") && after.Commit());
  EXPECT_EQ(dir_.Read("a.txt"), "after a");
}

}  // namespace
