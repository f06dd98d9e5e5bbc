#include "userbase/access_watch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/support/temp_dir.h"

namespace {

class AccessWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("user.lst", std::string(1024, '\0'));
    door_ = Open();
    ASSERT_GE(door_, 0);
    watch_.Start(door_);
  }
  void TearDown() override { close(door_); }
  int Open() { return open(dir_.File("user.lst").c_str(), O_RDONLY | O_CLOEXEC); }

  TempDir dir_;
  int door_ = -1;
  AccessWatch watch_;
};

// The door's own open came before the watch; another's open is told once,
// and an access already over by the look is none to wait for.
TEST_F(AccessWatchTest, TellsAnOpenByAnotherOnceAndNoneThatIsOver) {
  EXPECT_FALSE(watch_.OpenedByAnother());
  const int bbs = Open();
  EXPECT_TRUE(watch_.OpenedByAnother());
  EXPECT_FALSE(watch_.OpenedByAnother());
  close(bbs);
  close(Open());
  EXPECT_FALSE(watch_.OpenedByAnother());
}

// The wait for the access ends at its close, long before its bound.
TEST_F(AccessWatchTest, AwaitsTheCloseOfTheAccess) {
  const int bbs = Open();
  ASSERT_TRUE(watch_.OpenedByAnother());
  std::thread closing([bbs] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    close(bbs);
  });
  const auto start = std::chrono::steady_clock::now();
  watch_.AwaitClose(std::chrono::seconds(30));
  closing.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

// An access that keeps the file open is waited for so long at most.
TEST_F(AccessWatchTest, AnAccessThatStaysOpenIsWaitedForUpToTheBound) {
  const int bbs = Open();
  ASSERT_TRUE(watch_.OpenedByAnother());
  const auto start = std::chrono::steady_clock::now();
  watch_.AwaitClose(std::chrono::milliseconds(50));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
  close(bbs);
}

// A watch that could not start tells nothing and waits for nothing.
TEST(AccessWatchUnstarted, TellsNothing) {
  AccessWatch watch;
  watch.Start(-1);
  EXPECT_FALSE(watch.OpenedByAnother());
  watch.AwaitClose(std::chrono::seconds(30));
}

}  // namespace
