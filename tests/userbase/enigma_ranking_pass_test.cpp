// A call's ranking pass over an ENiGMA user base that the BBS changes in a
// way the walk cannot see: the pass begins again with the source, and the
// lists hold each user once, as the base is after the change.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/bulletins.h"
#include "ranking/ranking_pass.h"
#include "ranking/stats_config.h"
#include "tests/support/caller_screen.h"
#include "tests/support/temp_dir.h"
#include "tests/support/working_directory.h"
#include "tests/userbase/enigma_fixture.h"

namespace {

// True while this process has the file open.
bool OpenHere(const std::string& path) {
  const std::filesystem::path file = std::filesystem::canonical(path);
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ignored;
    if (std::filesystem::read_symlink(entry.path(), ignored) == file) return true;
  }
  return false;
}

// The pass reads the clock now and then (for its counter): this clock
// changes the base at the first read while the door has it open, so the
// change comes inside the walk.
class ClockThatChangesTheBase final : public Clock {
 public:
  ClockThatChangesTheBase(std::string path, std::function<void()> change)
      : path_(std::move(path)), change_(std::move(change)) {}
  TimeOfDay Time() const override {
    if (!changed_ && OpenHere(path_)) {
      changed_ = true;
      change_();
    }
    return {13, 45, 7, 0};
  }
  CalendarDate Date() const override { return {2026, 12, 22}; }
  bool Changed() const { return changed_; }

 private:
  std::string path_;
  std::function<void()> change_;
  mutable bool changed_ = false;
};

class EnigmaRankingPass : public CallerScreen {
 protected:
  void SetUp() override {
    CallerScreen::SetUp();
    Config.UserFilePath = "user.sqlite3";
    ShowTitleScreen(UserBaseKind::Enigma);
  }
  TempDir node_;
  WorkingDirectory inNode_{node_.Path()};
};

// The base alone in WAL mode, read with immutable=1; the BBS starts while
// the pass walks it, adds a user and rewrites another, and keeps its log.
TEST_F(EnigmaRankingPass, BeginsAgainWhenTheBaseChangedUnseen) {
  std::vector<EnigmaRow> rows{EnigmaRoot()};
  for (int id = 2; id <= 201; ++id)
    rows.push_back({id, "user " + std::to_string(id), {{"post_count", std::to_string(id)}}});
  WriteEnigmaBase(node_.File("user.sqlite3"), rows);
  ClockThatChangesTheBase clock(node_.File("user.sqlite3"), [this] {
    BbsConnection bbs(node_.File("user.sqlite3"));
    bbs.KeepLogOnClose();
    bbs.Add({202, "newcomer", {{"post_count", "5000"}}});
    bbs.Execute("UPDATE user_property SET prop_value = '7000' WHERE user_id = 2 AND prop_name = 'post_count'");
  });
  UseClock(clock);
  RunRankingPass({.UserBase = {UserBaseKind::Enigma, std::nullopt}, .History = {}, .Node = {}, .League = {}});
  UseClock(clock_);
  ASSERT_TRUE(clock.Changed()) << "the change came inside the walk";
  EXPECT_EQ(TrimmedScreenRow(10), "     User Number [201]");
  const RankList& top = Rankings.Lists[1];
  const std::vector<std::pair<std::string, std::int64_t>> expected{
      {"user 2", 7000}, {"newcomer", 5000}, {"user 201", 201}, {"user 200", 200}, {"user 199", 199}};
  for (std::size_t entry = 0; entry < expected.size(); ++entry) {
    EXPECT_EQ(top.Names[static_cast<int>(entry) + 1].Str(), expected[entry].first) << entry;
    EXPECT_EQ(top.Values[static_cast<int>(entry) + 1], expected[entry].second) << entry;
  }
  for (int number = 1; number <= RankListCount; ++number) {
    std::set<std::string> names;
    for (int entry = 1; entry <= RankedEntries; ++entry) {
      if (Rankings.Lists[number].Names[entry] == "None") continue;  // a list's start entries
      EXPECT_TRUE(names.insert(Rankings.Lists[number].Names[entry].Str()).second)
          << "list " << number << " holds " << Rankings.Lists[number].Names[entry].Str() << " twice";
    }
  }
}

}  // namespace
