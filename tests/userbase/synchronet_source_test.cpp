/*
 * Writes Synchronet user bases in both layouts, user.tab and user.dat, and checks the numbers,
 * names, ranking state and counts the reader hands out. Most tests walk a SynchronetUserBase
 * directly or through OpenUserBase; those that expect the run to end with a fault, or cut the file
 * under the walk, use RunProbe and look at its exit code and output. Others rewrite, replace or
 * lock records at a chosen point of the walk. A caller reads until AtEnd and then asks BeganAgain:
 * if that is true, what it has gathered is void and the walk starts over, and only after a full
 * pass does it close the source.
 */
#include "userbase/synchronet_source.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "ranking/rank_tables.h"
#include "ranking/ranking_pass.h"
#include "tests/ranking/probe.h"
#include "tests/support/temp_dir.h"
#include "tests/userbase/record_bytes.h"
#include "tests/userbase/synchronet_fixture.h"
#include "tools/synchronet_user_list.h"
#include "userbase/user_bases.h"

namespace {

using namespace synchronet_fixture;

// The whole walk; `between` runs after each user, with the users read so far.
std::vector<Walked> Walk(const std::string& path, const std::function<void(std::int32_t)>& between = {}) {
  SynchronetUserBase users;
  EXPECT_TRUE(users.Open(path)) << path;
  std::vector<Walked> walked;
  // A base that changed under the walk makes the source begin again once AtEnd is reached, and
  // BeganAgain says so. The clear drops what the broken pass gathered, so the result comes from
  // the last pass alone.
  do {
    walked.clear();
    while (!users.AtEnd()) {
      walked.push_back(WalkedOf(users.Next()));
      if (between) between(users.UsersRead());
    }
  } while (users.BeganAgain());
  users.Close();
  EXPECT_FALSE(users.Problem()) << path;
  return walked;
}

// Sizes below are given in blocks so that the edges stay where they are meant to be if the block
// changes. A few cases use fixed records, up to 40, and count on them lying in the first block.
constexpr int Block = static_cast<int>(SynchronetUserBase::RecordsPerBlock);

// Sysop first, then users named USER 2, USER 3, ... with their number as posts.
std::string TabBase(int users) {
  // The argument does not count the sysop: TabBase(3) makes records 1 to 4, the last being USER 4
  // with 4 posts. Field 37 holds the posts.
  std::string bytes = TabUser(1, "THE SYSOP", {{37, "99999"}});
  for (int number = 2; number <= users + 1; ++number) {
    bytes += TabUser(number, "USER " + std::to_string(number), {{37, std::to_string(number)}});
  }
  return bytes;
}

// The same users as TabBase in the other layout, with the posts at offset 418, so a test can run
// on both with the same expected values.
std::string DatBase(int users) {
  std::string bytes = DatUser("THE SYSOP", {{418, "99999"}});
  for (int number = 2; number <= users + 1; ++number) {
    bytes += DatUser("USER " + std::to_string(number), {{418, std::to_string(number)}});
  }
  return bytes;
}

// Each base in a directory of its own: a user.dat beside a user.tab is stale.
class SynchronetWalk : public ::testing::Test {
 protected:
  static std::vector<Walked> WalkBytes(const std::string& bytes, const char* name = "user.tab") {
    const TempDir dir;
    dir.Write(name, bytes);
    return Walk(dir.File(name));
  }
  TempDir dir_;
};

// Writing 20117 or 20156 in place of the ordinary 20116 takes a user out of the ranking but not
// out of the walk: LAST is still user 5 after two such users.
TEST_F(SynchronetWalk, HandsOutTheUsersAfterTheSysopByTheirNumbers) {
  struct Layout {
    const char* Name;
    std::string Bytes;
  } layouts[] = {
      {"user.tab", TabUser(1, "THE SYSOP") + TabUser(2, "FIRST") + TabUser(3, "GONE", {{16, "20117"}}) +
                       TabUser(4, "ASLEEP", {{16, "20156"}}) + TabUser(5, "LAST")},
      {"user.dat", DatUser("THE SYSOP") + DatUser("FIRST") + DatUser("GONE", {{538, "20117"}}) +
                       DatUser("ASLEEP", {{538, "20156"}}) + DatUser("LAST")},
  };
  for (const Layout& layout : layouts) {
    const std::vector<Walked> walked = WalkBytes(layout.Bytes, layout.Name);
    ASSERT_EQ(walked.size(), 4u) << layout.Name;
    const char* names[] = {"FIRST", "GONE", "ASLEEP", "LAST"};
    const bool ranked[] = {true, false, false, true};
    for (std::size_t index = 0; index < walked.size(); ++index) {
      EXPECT_EQ(walked[index].Number, static_cast<std::int32_t>(index + 2)) << layout.Name;
      EXPECT_EQ(walked[index].Name, names[index]) << layout.Name;
      EXPECT_EQ(walked[index].Ranked, ranked[index]) << layout.Name << " " << names[index];
    }
  }
}

// One user read by number before the walk, as the walk hands them out; none
// for the sysop not offered or a number past the end.
TEST_F(SynchronetWalk, ReadsOneUserByNumberAsTheWalkDecodesIt) {
  struct Layout {
    const char* Name;
    std::string Bytes;
  } layouts[] = {
      {"user.tab", TabUser(1, "THE SYSOP") + TabUser(2, "FIRST") + TabUser(3, "GONE", {{16, "20117"}}) +
                       TabUser(4, "LAST", {{37, "12"}})},
      {"user.dat",
       DatUser("THE SYSOP") + DatUser("FIRST") + DatUser("GONE", {{538, "20117"}}) + DatUser("LAST", {{418, "12"}})},
  };
  for (const Layout& layout : layouts) {
    for (const bool offerSysop : {false, true}) {
      const TempDir dir;
      dir.Write(layout.Name, layout.Bytes);
      SynchronetUserBase users;
      ASSERT_TRUE(users.Open(dir.File(layout.Name), offerSysop));
      const struct {
        std::int32_t Number;
        const char* Name;  // none: no user of that number is handed out
        bool Ranked;
      } cases[] = {{0, nullptr, false}, {1, offerSysop ? "THE SYSOP" : nullptr, true},
                   {2, "FIRST", true},  {3, "GONE", false},
                   {4, "LAST", true},   {5, nullptr, false}};
      for (const auto& c : cases) {
        const UserLookUp found = users.UserNumbered(c.Number);
        // Supported stays true when there is no such user, which keeps a missing number apart from
        // a source that cannot look users up.
        EXPECT_TRUE(found.Supported);
        ASSERT_EQ(found.User.has_value(), c.Name != nullptr) << layout.Name << " " << c.Number;
        if (!c.Name) continue;
        EXPECT_EQ(found.User->UserNumber, c.Number);
        EXPECT_EQ(found.User->Record.Name.Str(), c.Name);
        EXPECT_EQ(found.User->Ranked, c.Ranked) << layout.Name << " " << c.Number;
      }
      EXPECT_EQ(users.UserNumbered(4).User->Record.MessagesPosted, 12) << layout.Name;
      // The look-ups above went past the last user, and the walk must still start at its first
      // one, giving 3 users, or 4 with the sysop.
      std::vector<std::string> walked;
      while (!users.AtEnd()) walked.push_back(users.Next().Record.Name.Str());
      EXPECT_EQ(walked.back(), "LAST") << "the walk's place left alone";
      EXPECT_EQ(walked.size(), offerSysop ? 4u : 3u);
      users.Close();
    }
  }
}

TEST_F(SynchronetWalk, ABaseOfTheSysopAloneHoldsNoUsers) {
  EXPECT_TRUE(WalkBytes(TabUser(1, "THE SYSOP")).empty());
  EXPECT_TRUE(WalkBytes(DatUser("THE SYSOP"), "user.dat").empty());
}

// Offered, the sysop comes first as user 1, counted among the users read,
// and still out of the lists when deleted.
TEST_F(SynchronetWalk, HandsOutTheSysopFirstWhenOffered) {
  struct Case {
    bool Offered;
    bool SysopDeleted;
    std::vector<std::int32_t> Numbers;
  } cases[] = {
      {false, false, {2, 3}},
      {true, false, {1, 2, 3}},
      {true, true, {1, 2, 3}},
  };
  for (const bool tab : {true, false}) {
    for (const Case& c : cases) {
      const char* name = tab ? "user.tab" : "user.dat";
      SCOPED_TRACE(std::string(name) + (c.Offered ? " offered" : "") + (c.SysopDeleted ? " deleted" : ""));
      const TempDir dir;
      std::string bytes = tab ? TabUser(1, "THE SYSOP", {{37, "99"}}) : DatUser("THE SYSOP", {{418, "99"}});
      if (c.SysopDeleted) {
        // The posts stay at 99, so the check of the count below holds for the deleted sysop too.
        bytes = tab ? TabUser(1, "THE SYSOP", {{37, "99"}, {16, "20117"}})
                    : DatUser("THE SYSOP", {{418, "99"}, {538, "20117"}});
      }
      bytes += tab ? TabUser(2, "FIRST") + TabUser(3, "LAST") : DatUser("FIRST") + DatUser("LAST");
      dir.Write(name, bytes);
      UserBaseChoice choice{UserBaseKind::Synchronet, dir.File(name)};
      choice.OfferSysop = c.Offered;
      const std::unique_ptr<UserSource> users = OpenUserBase(choice);
      ASSERT_FALSE(users->Problem());
      std::vector<Walked> walked;
      while (!users->AtEnd()) walked.push_back(WalkedOf(users->Next()));
      EXPECT_EQ(users->UsersRead(), static_cast<std::int32_t>(c.Numbers.size()));
      users->Close();
      ASSERT_EQ(walked.size(), c.Numbers.size());
      for (std::size_t index = 0; index < walked.size(); ++index) {
        EXPECT_EQ(walked[index].Number, c.Numbers[index]);
      }
      if (c.Offered) {
        EXPECT_EQ(walked.front().Name, "THE SYSOP");
        EXPECT_EQ(walked.front().Ranked, !c.SysopDeleted);
        EXPECT_EQ(walked.front().Record.MessagesPosted, 99);
      }
      EXPECT_EQ(walked.back().Name, "LAST");
    }
  }
}

// The walk across the blocks' edges, and NextIsLast.
TEST_F(SynchronetWalk, WalksAcrossBlocksAndTellsTheLastUser) {
  // Blocks are counted from the first user after the sysop, so Block users fill one exactly, one
  // fewer leaves it short and one more opens a second. 3 * Block + 8 ends inside the fourth.
  for (const int users : {Block - 1, Block, Block + 1, 2 * Block - 1, 2 * Block, 3 * Block + 8}) {
    for (const bool tab : {true, false}) {
      const char* name = tab ? "user.tab" : "user.dat";
      const TempDir dir;
      dir.Write(name, tab ? TabBase(users) : DatBase(users));
      SynchronetUserBase source;
      ASSERT_TRUE(source.Open(dir.File(name)));
      std::int32_t expected = 2;
      bool lastTold = false;
      while (!source.AtEnd()) {
        EXPECT_FALSE(lastTold) << users << " " << name << ": a user after the last";
        // Asked before Next, as it speaks of the user the next call will hand out; if it was true
        // and the loop still comes round, the check above fails.
        lastTold = source.NextIsLast();
        const UserEntry& user = source.Next();
        EXPECT_EQ(user.UserNumber, expected);
        // The posts were written equal to the user's number, so a count taken from another record
        // cannot pass.
        EXPECT_EQ(user.Record.MessagesPosted, expected) << name;
        ++expected;
      }
      EXPECT_EQ(source.UsersRead(), users) << name;
      source.Close();
    }
  }
}

// As for Telegard files: in lists 1-14 the earlier of equal users stays
// ahead, in the kilobyte lists the later goes ahead.
TEST_F(SynchronetWalk, TiesBreakByUserNumberInEveryList) {
  // The sysop's 900 posts are the lowest here and the 9000000 bytes the most, so letting user 1 in
  // would put THE SYSOP at the head of a list.
  dir_.Write("user.tab", TabUser(1, "THE SYSOP", {{37, "900"}, {42, "9000000"}}) +
                             TabUser(2, "EARLIER", {{37, "70000"}, {42, "5000000"}}) +
                             TabUser(3, "LATER", {{37, "70000"}, {42, "5000000"}}));
  ASSERT_TRUE(RankUserBase({UserBaseKind::Synchronet, dir_.File("user.tab")}).Walked);
  EXPECT_EQ(Rankings.Lists[1].Names[1].View(), "EARLIER");
  EXPECT_EQ(Rankings.Lists[1].Names[2].View(), "LATER");
  EXPECT_EQ(Rankings.Lists[1].Values[1], 70000) << "above 16 bits, kept whole";
  // The earlier user comes first in this list of kilobytes too, as in list 1.
  EXPECT_EQ(Rankings.Lists[15].Names[1].View(), "EARLIER");
  // Bytes on file become whole kilobytes with the rest dropped: 5000000 / 1024 = 4882.
  EXPECT_EQ(Rankings.Lists[15].Values[1], 5000000 / 1024);
  for (int list = 1; list <= RankListCount; ++list) {
    for (int entry = 1; entry <= RankedEntries; ++entry)
      EXPECT_NE(Rankings.Lists[list].Names[entry].View(), "THE SYSOP");
  }
}

TEST_F(SynchronetWalk, OpensThroughTheFactoryOrSaysWhyNot) {
  dir_.Write("user.tab", TabBase(2));
  dir_.MakeDirectory("a directory");
  EXPECT_FALSE(OpenUserBase({UserBaseKind::Synchronet, dir_.File("user.tab")})->Problem());
  struct Case {
    std::string Path;
    int Error;
  } cases[] = {{"", ENOENT},
               {dir_.File("missing.tab"), ENOENT},
               {dir_.File("nowhere/user.tab"), ENOENT},
               {dir_.File("a directory"), EISDIR}};
  for (const Case& c : cases) {
    // The source lives only to the end of this statement, so the problem is kept as a copy of its
    // own.
    const std::optional<UserBaseProblem> problem = OpenUserBase({UserBaseKind::Synchronet, c.Path})->Problem();
    ASSERT_TRUE(problem) << c.Path;
    EXPECT_EQ(problem->End, UserBaseEnd::NotOpened) << c.Path;
    EXPECT_EQ(problem->Error, c.Error) << c.Path;
  }
}

TEST_F(SynchronetWalk, FindsThePathCaseBlindWithBackslashes) {
  dir_.MakeDirectory("sbbs/data/user");
  dir_.Write("sbbs/data/user/user.tab", TabBase(1));
  const std::vector<Walked> walked = Walk(dir_.Path() + "\\SBBS\\Data\\USER\\User.Tab");
  ASSERT_EQ(walked.size(), 1u);
  EXPECT_EQ(walked[0].Name, "USER 2");
}

// Holds what a write would disturb: a file added, removed or renamed changes the list of names, a
// rewritten one its size or time, and a chmod the mode.
struct Entry {
  std::string Name;
  std::uintmax_t Size;
  std::filesystem::file_time_type Modified;
  std::filesystem::perms Mode;
  bool operator==(const Entry&) const = default;
};

std::vector<Entry> Listing(const std::string& directory) {
  std::vector<Entry> entries;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    // The size is asked of regular files only, since what it means for a folder is left to the
    // implementation.
    entries.push_back({entry.path().filename().string(), entry.is_regular_file() ? entry.file_size() : 0,
                       entry.last_write_time(), entry.status().permissions()});
  }
  // The iterator gives no fixed order, so two listings can be compared only once sorted.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.Name < b.Name; });
  return entries;
}

// Beside a running BBS the door may read and nothing more: a folder and file
// it may not write are enough, and it leaves both as they were.
TEST_F(SynchronetWalk, ReadsAReadOnlyFolderAndWritesNothing) {
  dir_.MakeDirectory("user");
  dir_.Write("user/user.tab", TabBase(70));
  dir_.Write("user/name.dat", "THE SYSOP\x03\x03\r\n");
  const std::string folder = dir_.File("user");
  ASSERT_EQ(chmod((folder + "/user.tab").c_str(), 0444), 0);
  ASSERT_EQ(chmod((folder + "/name.dat").c_str(), 0444), 0);
  // Mode bits do not hold back a process run as root, so the listings and times are compared as
  // well instead of relying on a refused write.
  ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
  const std::vector<Entry> before = Listing(folder);
  struct stat folderBefore {};
  // A file created and removed again leaves the listing as it was but moves the folder's own
  // modification time, so that is compared too.
  ASSERT_EQ(stat(folder.c_str(), &folderBefore), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a write now would show in the times

  EXPECT_EQ(Walk(folder + "/user.tab").size(), 70u);
  ASSERT_TRUE(RankUserBase({UserBaseKind::Synchronet, folder + "/user.tab"}).Walked);

  EXPECT_EQ(Listing(folder), before);
  struct stat folderAfter {};
  ASSERT_EQ(stat(folder.c_str(), &folderAfter), 0);
  EXPECT_EQ(folderAfter.st_mtim.tv_sec, folderBefore.st_mtim.tv_sec);
  EXPECT_EQ(folderAfter.st_mtim.tv_nsec, folderBefore.st_mtim.tv_nsec);
  // Without write permission on the folder, the files in it could not be deleted when the
  // temporary folder is cleaned up.
  chmod(folder.c_str(), 0755);
}

// Many blocks, every kind of user, in both layouts: the walk gives back what
// the generator wrote, user by user.
TEST_F(SynchronetWalk, GivesBackWhatTheGeneratorWrote) {
  // The fixed seed lets the generator repeat itself. The rates are per million, so 100000 means
  // about one user in ten, or some 100 of the 1000.
  const UserListOptions options{.Seed = 11,
                                .Users = 1000,
                                .PurgedPerMillion = 0,
                                .DeletedPerMillion = 100000,
                                .LongNamesPerMillion = 100000,
                                .ExtremesPerMillion = 100000};
  for (const SynchronetLayout layout : {SynchronetLayout::UserTab, SynchronetLayout::UserDat}) {
    const bool tab = layout == SynchronetLayout::UserTab;
    SCOPED_TRACE(tab ? "user.tab" : "user.dat");
    // Both layouts are written under the name base, so the reader has to tell them apart by the
    // content and not by the name.
    ASSERT_TRUE(WriteSynchronetUserList(dir_.File("base"), options, layout));
    const std::vector<Walked> walked = Walk(dir_.File("base"));
    ASSERT_EQ(walked.size(), 1000u);
    // A second generator with the same options gives the same users again, in step with the walk;
    // a user skipped by the reader would put the later comparisons out.
    UserListGenerator generator(options);
    bool estimated = false;
    for (const Walked& user : walked) {
      const GeneratedUser expected = generator.NextUser();
      const SynchronetCounts stored = SynchronetCountsOf(expected.Counts, user.Number, layout);
      ASSERT_EQ(user.Name, expected.Name.View().substr(0, tab ? 36 : 25)) << user.Number;
      EXPECT_EQ(user.Ranked, !expected.FlaggedDeleted) << user.Number;
      // user.dat's estimates of large counts stand for the size they write.
      const auto bytes = [&](std::uint64_t exact) -> std::int64_t {
        // For user.dat a count is compared exactly up to ten digits, 9999999999; for user.tab at
        // whatever size.
        if (tab || exact <= 9999999999u) return static_cast<std::int64_t>(exact / 1024);
        estimated = true;
        const std::string text = UserDatBytes(exact);
        const double unit = text.back() == 'T' ? 1099511627776.0 : 1073741824.0;
        // The call to stod reads the figure and stops at the unit letter. The product is cut to
        // whole bytes before the division, so a text of 1.5T would come to 1610612736 kilobytes.
        return static_cast<std::int64_t>(std::stod(text) * unit) / 1024;
      };
      const UserRecord& got = user.Record;
      EXPECT_TRUE(got.Calls == static_cast<std::int64_t>(stored.Logons) &&
                  got.MinutesOnline == static_cast<std::int64_t>(stored.TimeOn) &&
                  got.MessagesPosted == static_cast<std::int64_t>(stored.Posts) &&
                  got.PrivateMailPosted == static_cast<std::int64_t>(stored.Emails + stored.Feedbacks) &&
                  got.Uploads == static_cast<std::int64_t>(stored.Uploads) &&
                  got.Downloads == static_cast<std::int64_t>(stored.Downloads) &&
                  got.UploadK == bytes(stored.UploadBytes) && got.DownloadK == bytes(stored.DownloadBytes))
          << "user " << user.Number;
      // Each user has a time of its own, 3607 seconds after the one before: user 2 has 1546300800
      // + 7214 = 1546308014.
      EXPECT_EQ(user.Since, 1546300800 + user.Number * 3607) << user.Number;
    }
    // Makes sure the branch for estimates was really taken for user.dat; otherwise the comparison
    // would say nothing about it.
    EXPECT_EQ(estimated, !tab) << "the file has counts beyond ten digits";
  }
}

// A record the BBS is writing is locked; the walk waits for it and reads it
// as written.
TEST_F(SynchronetWalk, WaitsForARecordTheBbsIsWritingAndReadsItAsWritten) {
  dir_.Write("user.tab", TabBase(100));
  const int writer = open(dir_.File("user.tab").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  flock lock{};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 4 * 1000;  // user 5
  lock.l_len = 1000;
  // This lock belongs to the open file description. An ordinary fcntl lock belongs to the process
  // and would not hold up a walk in this same process. The kernel wants l_pid to be 0 here, which
  // the empty braces above see to.
  ASSERT_EQ(fcntl(writer, F_OFD_SETLK, &lock), 0);
  std::thread bbs([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::string rewritten = TabUser(5, "REWRITTEN", {{37, "555"}});
    // Written before the lock is given up, so a walk that waits finds the new record whole.
    ASSERT_EQ(pwrite(writer, rewritten.data(), rewritten.size(), 4000), 1000);
    flock unlock = lock;
    unlock.l_type = F_UNLCK;
    ASSERT_EQ(fcntl(writer, F_OFD_SETLK, &unlock), 0);
  });
  const auto start = std::chrono::steady_clock::now();
  const std::vector<Walked> walked = Walk(dir_.File("user.tab"));
  const auto waited = std::chrono::steady_clock::now() - start;
  // The thread uses writer, so it has to end before the descriptor is closed.
  bbs.join();
  close(writer);
  ASSERT_EQ(walked.size(), 100u);
  // Index 3 is user 5, as the walk starts at user 2.
  EXPECT_EQ(walked[3].Name, "REWRITTEN");
  EXPECT_EQ(walked[3].Record.MessagesPosted, 555);
  EXPECT_EQ(walked[4].Name, "USER 6");
  // The lock is held for about 300 milliseconds from the start of the thread, and the clock starts
  // a moment later; the 50 milliseconds between are slack for that.
  EXPECT_GE(waited, std::chrono::milliseconds(250)) << "the walk read the record while it was locked";
}

// The changes of a user base beside a running BBS (and worse) while the walk
// is at user 11, in the first of five blocks. Each ends as the walk of the
// file before the change or after it (a file replaced or removed goes on
// under the walk as it was); the rest end with an error (below).
TEST(SynchronetChangingFile, WalksAgainAndEndsWithTheListsOfTheFileAfterTheChange) {
  // Record n starts at (n - 1) * Record, which gives the offsets in the cases below.
  constexpr std::size_t Record = 1000;
  const auto record = [](int number, const char* alias, int posts) {
    return TabUser(number, alias, {{37, std::to_string(posts)}});
  };
  enum class Outcome { Before, After };
  constexpr int Users = 5 * Block;
  struct Case {
    const char* What;
    int Users;
    std::function<void(const std::string& path)> Change;
    Outcome Expected;
  } cases[] = {
      {"grown ahead of the walk", Users,
       [&](const std::string& path) {
         std::FILE* file = std::fopen(path.c_str(), "ab");
         // TabBase ends at number Users + 1, so the newcomers carry on from Users + 2, 18 of them.
         for (int number = Users + 2; number < Users + 20; ++number) {
           const std::string more = record(number, "NEWCOMER", 1);
           std::fwrite(more.data(), 1, more.size(), file);
         }
         // Closing flushes the buffered records, so they are in the file before the walk goes on.
         std::fclose(file);
       },
       Outcome::After},
      {"grown after the walk read the end", 20,
       [&](const std::string& path) {
         std::FILE* file = std::fopen(path.c_str(), "ab");
         // Twenty users after the sysop end at number 21, so the late one is 22. They fit in the
         // first block, which is in hand by the time the change is made.
         const std::string more = record(22, "TOO LATE", 1);
         std::fwrite(more.data(), 1, more.size(), file);
         std::fclose(file);
       },
       Outcome::After},
      {"cut to a whole record ahead of the walk", Users,
       [&](const std::string& path) { ASSERT_EQ(truncate(path.c_str(), 3 * Block * Record), 0); }, Outcome::After},
      {"a record rewritten ahead of the walk", Users,
       [&](const std::string& path) {
         const int file = open(path.c_str(), O_WRONLY);
         const std::string rewritten = record(2 * Block + 22, "REWRITTEN AHEAD", 4242);
         // Record 2 * Block + 22 lies in the third block, well past the one in hand when the
         // change is made.
         ASSERT_EQ(pwrite(file, rewritten.data(), Record, (2 * Block + 21) * Record), 1000);
         close(file);
       },
       Outcome::After},
      {"a record rewritten behind the walk", Users,
       [&](const std::string& path) {
         const int file = open(path.c_str(), O_WRONLY);
         const std::string rewritten = record(5, "REWRITTEN BEHIND", 4242);
         // Record 5 was handed out before the change, so only a second pass can show its new
         // contents.
         ASSERT_EQ(pwrite(file, rewritten.data(), Record, 4 * Record), 1000);
         close(file);
       },
       Outcome::After},
      {"a record rewritten in the block the walk holds", Users,
       [&](const std::string& path) {
         const int file = open(path.c_str(), O_WRONLY);
         const std::string rewritten = record(40, "REWRITTEN IN HAND", 4242);
         // Record 40 has been read with its block but not handed out yet, and the old copy must
         // not end up in the result.
         ASSERT_EQ(pwrite(file, rewritten.data(), Record, 39 * Record), 1000);
         close(file);
       },
       Outcome::After},
      {"replaced by rename", Users,
       [&](const std::string& path) {
         // Built under another name and moved into place, so the path never names a half-written
         // file. The walk still has the old file open, yet the result expected is the 49 users
         // after the replacement's first record.
         const std::string replacement = path + ".new";
         std::FILE* file = std::fopen(replacement.c_str(), "wb");
         for (int number = 1; number <= 50; ++number) {
           const std::string other = record(number, "REPLACEMENT", number);
           std::fwrite(other.data(), 1, other.size(), file);
         }
         std::fclose(file);
         ASSERT_EQ(std::rename(replacement.c_str(), path.c_str()), 0);
       },
       Outcome::After},
      {"removed", Users, [&](const std::string& path) { ASSERT_EQ(unlink(path.c_str()), 0); }, Outcome::Before},
  };
  for (Case& c : cases) {
    TempDir dir;
    const std::string path = dir.File("user.tab");
    dir.Write("user.tab", TabBase(c.Users));
    const std::vector<Walked> before = Walk(path);
    std::vector<Walked> after;
    bool changed = false;
    const std::vector<Walked> walked = Walk(path, [&](std::int32_t read) {
      // Acts once: a walk that begins again may come to ten users read a second time, and the
      // change must not be made twice.
      if (read != 10 || changed) return;
      changed = true;
      c.Change(path);
      // A separate walk of the changed file gives the expected users. A removed file has none, so
      // the list stays empty, and that case is compared with the walk from before.
      if (std::filesystem::exists(path)) after = Walk(path);
    });
    // Whole lists are compared, so a mixture of old and new users fails as much as a missing one.
    EXPECT_EQ(walked, c.Expected == Outcome::Before ? before : after) << c.What;
  }
}

// A file cut while it is walked, ahead of the walk or behind it, inside a
// record or at a record's end, ends the walk after the users read before
// the cut, and the source begins again from the file as the cut left it;
// never a mix of the two files, never a crash.
TEST(SynchronetChangingFile, AFileCutWhileItIsWalkedEndsTheWalkAndBeginsAgain) {
  constexpr long Record = 1000;
  struct Case {
    const char* What;
    long Size;      // the file cut to this once 10 users are read
    // Counted from 1 after the sysop, so user n is named USER n+1. A cut that leaves 3 * Block
    // whole records leaves 3 * Block - 1 users. When the cut falls behind the walk or inside the
    // block in hand, the rest of that block is still handed out, up to user Block.
    long LastUser;  // the last user the walk hands out
  } cases[] = {
      {"cut inside a record ahead of the walk", 3 * Block * Record + 500, 3 * Block - 1},
      {"cut to a whole record behind the walk", 5 * Record, Block},
      {"cut inside a record behind the walk", 5 * Record + 300, Block},
      {"cut inside the block the walk holds", 30 * Record, Block},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("user.tab", TabBase(5 * Block));
    // The probe cuts the file to the given size after 10 users. It is a process of its own, so a
    // crash shows as a failed result and does not end the tests.
    const ProcessResult result = RunProbe({"walk", dir.File("user.tab"), "10", std::to_string(c.Size)}, dir.Path(),
                                          {{"VALDREK_USERFILE", "synchronet"}});
    EXPECT_EQ(result.ExitCode, 0) << c.What << "\n" << result.Out << result.Err;
    // The line feeds on both sides keep 3 USER 4 from being found inside 13 USER 4 or 3 USER 40.
    EXPECT_NE(result.Out.find('\n' + std::to_string(c.LastUser) + " USER " + std::to_string(c.LastUser + 1) + '\n'),
              std::string::npos)
        << c.What;
    EXPECT_EQ(result.Out.find('\n' + std::to_string(c.LastUser + 1) + " USER"), std::string::npos) << c.What;
    EXPECT_NE(result.Out.find("\nbegan again\nNormal termination"), std::string::npos) << c.What << result.Out;
    EXPECT_FALSE(dir.Has("PROG_ERR.LOG")) << c.What;
  }
}

// A base that is there but not one Synchronet reads ends the run with one
// line naming the kind and the path, and fault 100, after the users before
// the fault.
TEST(SynchronetFault, ABrokenOrForeignBaseEndsWithFault100AndSaysWhy) {
  std::string unended = TabBase(4);
  // Byte 2999 is the last of record 3; the record keeps its length and only its line feed is gone.
  unended[3 * 1000 - 1] = '\t';  // record 3's line end
  std::string datUnended = DatBase(4);
  // Byte 2 * 834 + 832 = 2500 is the CR of record 3; the LF after it stays, and that alone must
  // not pass for a line end.
  datUnended[2 * 834 + 832] = '\x03';
  struct Case {
    const char* What;
    const char* Name;
    std::string Bytes;
    const char* Line;
    // Users ahead of the bad record still come out first, even from the same block: with record 3
    // bad, user 2 is shown as 1 USER 2. TabBase(3) holds four records, so the one cut to 600 bytes
    // is record 5.
    const char* LastUserShown;  // none: no user before the fault
  } cases[] = {
      {"a text file", "user.tab", "BBS users\nJOHN\n", "its first line is no tab-separated record", nullptr},
      {"an empty file", "user.tab", "", "holds no record: not a user.tab or user.dat", nullptr},
      {"a cut last record", "user.tab", TabBase(3) + TabUser(5, "CUT").substr(0, 600),
       "is cut short: record 5 holds 600 of its 1000 bytes", "3 USER 4\n"},
      {"a cut last user.dat record", "user.dat", DatBase(3) + DatUser("CUT").substr(0, 500),
       "is cut short: record 5 holds 500 of its 834 bytes", "3 USER 4\n"},
      {"a record without its line end", "user.tab", unended, "record 3 does not end in a line feed: not a user.tab",
       "1 USER 2\n"},
      {"a user.dat record without its CR LF", "user.dat", datUnended, "record 3 does not end in CR LF: not a user.dat",
       "1 USER 2\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write(c.Name, c.Bytes);
    const ProcessResult result = RunProbe({"walk", dir.File(c.Name)}, dir.Path(), {{"VALDREK_USERFILE", "synchronet"}});
    EXPECT_EQ(result.ExitCode, 100) << c.What << "\n" << result.Out << result.Err;
    EXPECT_NE(result.Out.find("valdrek: the Synchronet user base " + dir.File(c.Name)), std::string::npos)
        << c.What << "\n"
        << result.Out;
    EXPECT_NE(result.Out.find(c.Line), std::string::npos) << c.What << "\n" << result.Out;
    if (c.LastUserShown != nullptr) {
      EXPECT_NE(result.Out.find(c.LastUserShown), std::string::npos) << c.What << "\n" << result.Out;
    } else {
      EXPECT_EQ(result.Out.rfind("valdrek: ", 0), 0u) << "no user before the fault: " << c.What;
    }
    EXPECT_NE(dir.Read("PROG_ERR.LOG").find("Exitcode = 100\r\n"), std::string::npos) << c.What;
  }
}

// An upgrade to 3.20 leaves user.dat in place; from then on the board runs
// on user.tab beside it, and user.dat only looks like a user base.
TEST(SynchronetFault, AUserDatWithTheUserTabOfAnUpgradeBesideItIsRefused) {
  TempDir dir;
  dir.Write("user.dat", DatBase(3));
  dir.Write("user.tab", TabBase(3));
  // The path is given in capitals and the message repeats it so, while user.tab is named as it
  // stands on disk.
  const ProcessResult result =
      RunProbe({"walk", dir.File("USER.DAT")}, dir.Path(), {{"VALDREK_USERFILE", "synchronet"}});
  EXPECT_EQ(result.ExitCode, 100) << result.Out;
  EXPECT_EQ(
      result.Out.rfind("valdrek: the Synchronet user base " + dir.File("USER.DAT") + " is stale: the board runs on " +
                           dir.File("user.tab") + " beside it since its upgrade to 3.20; name that file instead\n",
                       0),
      0u)
      << result.Out;
  // Alone, or named by its own path, each reads.
  TempDir alone;
  // The refusal above came from the neighbour and not from the content: the same bytes alone in a
  // folder read to the end.
  alone.Write("user.dat", DatBase(3));
  EXPECT_EQ(RunProbe({"walk", alone.File("user.dat")}, alone.Path(), {{"VALDREK_USERFILE", "synchronet"}}).ExitCode, 0);
  EXPECT_EQ(RunProbe({"walk", dir.File("user.tab")}, dir.Path(), {{"VALDREK_USERFILE", "synchronet"}}).ExitCode, 0);
}

// Past the bound the walk gives up: access denied, naming the record.
TEST(SynchronetFault, ARecordLockedPastTheWaitEndsWithAccessDenied) {
  TempDir dir;
  dir.Write("user.tab", TabBase(2 * Block));
  // O_CLOEXEC keeps the probe from inheriting the descriptor; the lock lives as long as a copy of
  // it is open.
  const int writer = open(dir.File("user.tab").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  flock lock{};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  // Counted from 0, so this is record Block + 6, the number the message gives.
  lock.l_start = (Block + 5) * 1000;  // in the second block
  lock.l_len = 1000;
  ASSERT_EQ(fcntl(writer, F_OFD_SETLK, &lock), 0);
  const auto start = std::chrono::steady_clock::now();
  // This process holds the lock until the probe has ended, so the probe's wait cannot succeed.
  const ProcessResult result =
      RunProbe({"walk", dir.File("user.tab")}, dir.Path(), {{"VALDREK_USERFILE", "synchronet"}});
  const auto waited = std::chrono::steady_clock::now() - start;
  close(writer);
  EXPECT_EQ(result.ExitCode, 5) << result.Out;
  // The first block is printed to its end and nothing of the second, although four unlocked
  // records stand ahead of the locked one there.
  EXPECT_NE(result.Out.find('\n' + std::to_string(Block) + " USER " + std::to_string(Block + 1) +
                            "\nvaldrek: the Synchronet user base " + dir.File("user.tab") + ": record " +
                            std::to_string(Block + 6) + " stayed locked by the BBS for 2 seconds\n"),
            std::string::npos)
      << result.Out;
  EXPECT_NE(dir.Read("PROG_ERR.LOG").find("Exitcode = 5\r\n"), std::string::npos);
  EXPECT_GE(waited, std::chrono::milliseconds(1900));
  // The lower bound shows that the probe waited out its 2 seconds, less a little slack; the upper
  // one leaves room for a slow machine but not for the wait being repeated over and over.
  EXPECT_LT(waited, std::chrono::milliseconds(9000));
}

}  // namespace
