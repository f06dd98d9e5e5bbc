/*
 * Writes small SQLite user bases into temporary directories, reads them back and compares the
 * users handed out with the rows written. Most tests go through WalkRows or WalkEnigmaBase; those
 * about snapshots, failures or the sysop drive the source themselves, calling Open first, then
 * Next until AtEnd, then Close. BbsConnection plays the BBS, changing a base from a second
 * connection before or during a read. One test carries the users on into the global Rankings, and
 * the last one checks a large base against a second run of its generator.
 */
#include "userbase/enigma_source.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/runtime.h"
#include "ranking/rank_tables.h"
#include "ranking/ranking_pass.h"
#include "ranking/user_base_end.h"
#include "tests/support/temp_dir.h"
#include "tests/userbase/enigma_fixture.h"
#include "tools/enigma_user_base_writer.h"
#include "userbase/user_bases.h"

namespace {

// GoogleTest builds a new fixture object for each test, so dir_ starts empty and no base passes
// from one test to the next. Tests that need several bases make a further TempDir for each.
class EnigmaWalk : public ::testing::Test {
 protected:
  // The base stays on disk after the walk, so a test can change it through BbsConnection and walk
  // Path() again.
  std::vector<WalkedUser> WalkRows(const std::vector<EnigmaRow>& rows, Journal journal = Journal::Wal) {
    WriteEnigmaBase(Path(), rows, journal);
    return WalkEnigmaBase(Path());
  }
  std::string Path() const { return dir_.File("user.sqlite3"); }
  TempDir dir_;
};

// Every property the door ranks, each with a value of its own, among the
// properties it does not read, secrets included.
TEST_F(EnigmaWalk, ReadsEachPropertyIntoItsMeasure) {
  for (const Journal journal : {Journal::Wal, Journal::Rollback}) {
    SCOPED_TRACE(journal == Journal::Wal ? "WAL" : "rollback journal");
    TempDir dir;
    WriteEnigmaBase(dir.File("user.sqlite3"),
                    {EnigmaRoot(),
                     {2,
                      "Night Rider",
                      {{"real_name", "John Doe"},
                       {"pw_pbkdf2_salt", "73616c74"},
                       {"pw_pbkdf2_dk", "646b"},
                       {"account_created", "2026-06-22T08:45:07.123-05:00"},
                       {"account_status", "2"},
                       {"login_count", "11"},
                       {"post_count", "22"},
                       {"mail_sent_count", "33"},
                       {"minutes_online_total_count", "44"},
                       {"ul_total_count", "55"},
                       {"dl_total_count", "66"},
                       {"ul_total_bytes", "7168"},
                       {"dl_total_bytes", "8191"},
                       {"ul_dl_ratio", "83"},
                       {"last_login_timestamp", "2026-06-23T10:00:00.000Z"}}}},
                    journal);
    const std::vector<WalkedUser> walked = WalkEnigmaBase(dir.File("user.sqlite3"));
    ASSERT_EQ(walked.size(), 1u);
    const WalkedUser& user = walked[0];
    EXPECT_EQ(user.Number, 2);
    EXPECT_EQ(user.Name, "Night Rider");
    EXPECT_EQ(user.Cp437Name, "Night Rider");
    EXPECT_TRUE(user.Ranked);
    // The stored time is 08:45:07 at five hours behind UTC, which is 13:45:07 UTC.
    EXPECT_EQ(user.Since, 1782135907);
    EXPECT_EQ(user.Calls, 11);
    EXPECT_EQ(user.Posts, 22);
    EXPECT_EQ(user.Mail, 33);
    EXPECT_EQ(user.Minutes, 44);
    EXPECT_EQ(user.Uploads, 55);
    EXPECT_EQ(user.Downloads, 66);
    // 7168 bytes are exactly 7 * 1024, while 8191 are one byte short of 8 * 1024. Both give 7,
    // since a part of a kilobyte is not counted.
    EXPECT_EQ(user.UploadK, 7);
    EXPECT_EQ(user.DownloadK, 7);
  }
}

// The users by id, whatever order they were written in; the sysop (id 1)
// never; the ids of removed users are gaps; properties left behind by a
// removed user (a base written without foreign keys) belong to nobody.
TEST_F(EnigmaWalk, HandsOutTheUsersByIdWithoutTheSysop) {
  const std::vector<WalkedUser> walked = WalkRows({
      {9, "nine", {{"post_count", "9"}}},
      {3, "three", {{"post_count", "3"}}},
      EnigmaRoot(),
      {5, "five", {{"post_count", "5"}}},
      {2, "two", {{"post_count", "2"}}},
  });
  BbsConnection bbs(Path());
  // The ownerless rows sit at three places that a walk by id has to step over: 4 in the gap
  // between two users, 7 in a later gap, and 12 past the last user. Should the row of 7 slip to
  // user 9, its Calls would be 7 instead of 0.
  bbs.Execute(
      "INSERT INTO user_property VALUES (4, 'post_count', '4'), (7, 'login_count', '7'), "
      "(12, 'post_count', '12')");
  const std::vector<WalkedUser> again = WalkEnigmaBase(Path());
  // Both walks are held to the same expectation, so the added rows must change nothing.
  for (const auto* users : {&walked, &again}) {
    ASSERT_EQ(users->size(), 4u);
    const std::pair<std::int32_t, const char*> expected[] = {{2, "two"}, {3, "three"}, {5, "five"}, {9, "nine"}};
    for (std::size_t index = 0; index < 4; ++index) {
      EXPECT_EQ((*users)[index].Number, expected[index].first);
      EXPECT_EQ((*users)[index].Name, expected[index].second);
      EXPECT_EQ((*users)[index].Posts, expected[index].first);
      EXPECT_EQ((*users)[index].Calls, 0);
    }
  }
}

// Offered, the sysop comes first as user 1, counted among the users read,
// and still out of the lists when disabled.
TEST_F(EnigmaWalk, HandsOutTheSysopFirstWhenOffered) {
  struct Case {
    bool Offered;
    const char* SysopStatus;
    std::vector<std::int32_t> Numbers;
  } cases[] = {
      {false, "2", {2, 3}},
      {true, "2", {1, 2, 3}},
      {true, "1", {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Offered ? "offered" : "not offered") + ", status " + c.SysopStatus);
    EnigmaRow root = EnigmaRoot();
    // This relies on the account status being the first of the values in EnigmaRoot. Another
    // property put in front of it there would be overwritten here instead.
    root.Values.front().second = c.SysopStatus;
    const TempDir dir;
    WriteEnigmaBase(dir.File("user.sqlite3"), {{3, "three", {}}, root, {2, "two", {}}});
    UserBaseChoice choice{UserBaseKind::Enigma, dir.File("user.sqlite3")};
    choice.OfferSysop = c.Offered;
    const std::unique_ptr<UserSource> users = OpenUserBase(choice);
    ASSERT_FALSE(users->Problem());
    std::vector<std::int32_t> numbers;
    // Stays false when the sysop is not handed out, which is what the last check expects for the
    // case not offered.
    bool sysopRanked = false;
    while (!users->AtEnd()) {
      const UserEntry& user = users->Next();
      numbers.push_back(user.UserNumber);
      if (user.UserNumber != 1) continue;
      EXPECT_EQ(user.Record.Name.Str(), "sysop");
      EXPECT_EQ(user.Record.MessagesPosted, 999999);
      sysopRanked = user.Ranked;
    }
    // A disabled sysop still counts as read: the third case expects 3 users, although one of them
    // is not ranked.
    EXPECT_EQ(users->UsersRead(), static_cast<std::int32_t>(c.Numbers.size()));
    users->Close();
    EXPECT_EQ(numbers, c.Numbers);
    EXPECT_EQ(sysopRanked, c.Offered && std::string_view(c.SysopStatus) == "2");
  }
}

// The caller's user read alone, ahead of the walk, is the user the walk
// meets there: read in the walk's snapshot, even when ENiGMA writes between.
TEST_F(EnigmaWalk, AUserReadAloneByIdIsTheOneTheWalkMeets) {
  for (const bool offered : {false, true}) {
    SCOPED_TRACE(offered ? "sysop offered" : "sysop not offered");
    const TempDir dir;
    WriteEnigmaBase(dir.File("user.sqlite3"),
                    {EnigmaRoot(),
                     {2, "two", {{"post_count", "2"}, {"login_count", "4"}, {"ul_total_bytes", "3072"}}},
                     {3, "three", {{"account_status", "0"}, {"post_count", "3"}}},
                     {5, "five", {{"post_count", "5"}, {"minutes_online_total_count", "50"}}}});
    // The source is opened before the BBS writes, and this order is the point of the test: Open
    // has to fix the snapshot that both the single reads and the walk then use.
    EnigmaUserBase users;
    ASSERT_TRUE(users.Open(dir.File("user.sqlite3"), offered));
    BbsConnection bbs(dir.File("user.sqlite3"));
    bbs.Execute("UPDATE user_property SET prop_value = '99' WHERE user_id = 5 AND prop_name = 'post_count'");
    // The numbers must rise, because the users found are later matched with the walk by position.
    // 0 lies before the first user, 4 in a gap and 6 past the end. User 3 is disabled and still
    // found, as ranking does not decide whether a user can be read.
    const struct {
      std::int32_t Number;
      bool Found;
    } cases[] = {{0, false}, {1, offered}, {2, true}, {3, true}, {4, false}, {5, true}, {6, false}};
    std::vector<UserEntry> alone;
    for (const auto& c : cases) {
      const UserLookUp found = users.UserNumbered(c.Number);
      // Supported tells that this source can look users up at all, so it holds even for a number
      // that nobody has.
      EXPECT_TRUE(found.Supported);
      ASSERT_EQ(found.User.has_value(), c.Found) << c.Number;
      if (found.User) alone.push_back(*found.User);
    }
    std::size_t next = 0;
    while (!users.AtEnd()) {
      const UserEntry& walked = users.Next();
      // Checked before the index is used, so a walk with more users than were found alone stops
      // the test here. The count after the loop catches a walk with fewer.
      ASSERT_LT(next, alone.size());
      const UserEntry& read = alone[next++];
      EXPECT_EQ(read.UserNumber, walked.UserNumber);
      EXPECT_EQ(read.Ranked, walked.Ranked) << walked.UserNumber;
      EXPECT_EQ(read.Since, walked.Since);
      EXPECT_EQ(read.Record.Name.Str(), walked.Record.Name.Str());
      EXPECT_EQ(CountersOf(read.Record), CountersOf(walked.Record)) << walked.UserNumber;
    }
    EXPECT_EQ(next, alone.size());
    EXPECT_EQ(alone.back().Record.MessagesPosted, 5) << "the walk's snapshot, not the write after it";
    users.Close();
  }
}

TEST_F(EnigmaWalk, AUserWithoutPropertyRowsHasNothingCounted) {
  // The user without rows comes before one with a row, so a reader that gave the next property it
  // met to the current user would show 1 post for "quiet".
  const std::vector<WalkedUser> walked = WalkRows({EnigmaRoot(), {2, "quiet", {}}, {3, "busy", {{"post_count", "1"}}}});
  ASSERT_EQ(walked.size(), 2u);
  const WalkedUser& quiet = walked[0];
  EXPECT_TRUE(quiet.Ranked);
  EXPECT_EQ(quiet.Since, 0);
  EXPECT_EQ(quiet.Posts + quiet.Mail + quiet.Calls + quiet.Minutes + quiet.Uploads + quiet.Downloads + quiet.UploadK +
                quiet.DownloadK,
            0);
  EXPECT_EQ(walked[1].Posts, 1);
}

TEST_F(EnigmaWalk, RanksActiveAndLockedUsersButNotDisabledOrInactiveOnes) {
  struct Case {
    const char* Status;  // none: no row
    bool Ranked;
  } cases[] = {{"0", false}, {"1", false}, {"2", true}, {"3", true}, {nullptr, true}, {"1.0", false}, {"x", true}};
  std::vector<EnigmaRow> rows{EnigmaRoot()};
  for (std::size_t index = 0; index < std::size(cases); ++index) {
    // Ids begin at 2 because 1 is the sysop, whom the walk leaves out; the walked user at an index
    // then belongs to the case at the same index.
    EnigmaRow row{static_cast<std::int64_t>(index + 2), "user " + std::to_string(index), {{"post_count", "5"}}};
    if (cases[index].Status != nullptr) row.Values.push_back({"account_status", cases[index].Status});
    rows.push_back(row);
  }
  const std::vector<WalkedUser> walked = WalkRows(rows);
  ASSERT_EQ(walked.size(), std::size(cases));
  for (std::size_t index = 0; index < walked.size(); ++index) {
    EXPECT_EQ(walked[index].Ranked, cases[index].Ranked) << (cases[index].Status ? cases[index].Status : "no row");
    EXPECT_EQ(walked[index].Posts, 5) << "a user not ranked is still read whole";
  }
}

// Counts past 16 and 32 bits kept whole, bytes past 2^32 in kilobytes, the
// numbers the 2026 migration left as '12.0', and values ENiGMA would read
// as NaN.
TEST_F(EnigmaWalk, KeepsEveryCountWhole) {
  const std::vector<WalkedUser> walked = WalkRows({
      EnigmaRoot(),
      {2,
       "wide",
       {{"post_count", "65536"},
        {"login_count", "4294967296"},
        {"minutes_online_total_count", "2147483648"},
        {"ul_total_bytes", "4294968320"},
        {"dl_total_bytes", "1099511627776"}}},
      {3, "migrated", {{"post_count", "12.0"}, {"login_count", "3.0"}, {"ul_total_bytes", "2048.0"}}},
      {4, "garbage", {{"post_count", "lots"}, {"login_count", ""}, {"ul_total_bytes", "-"}}},
  });
  ASSERT_EQ(walked.size(), 3u);
  // Each number would break in a narrower type: 65536 is 0 in 16 bits, 4294967296 is 0 in 32, and
  // 2147483648 is one past the largest signed 32-bit value.
  EXPECT_EQ(walked[0].Posts, 65536);
  EXPECT_EQ(walked[0].Calls, 4294967296);
  EXPECT_EQ(walked[0].Minutes, 2147483648);
  EXPECT_EQ(walked[0].UploadK, 4194305);
  // 1099511627776 bytes are 2^40, so 2^30 kilobytes.
  EXPECT_EQ(walked[0].DownloadK, 1073741824);
  EXPECT_EQ(walked[1].Posts, 12);
  EXPECT_EQ(walked[1].Calls, 3);
  EXPECT_EQ(walked[1].UploadK, 2);
  EXPECT_EQ(walked[2].Posts, 0);
  EXPECT_EQ(walked[2].Calls, 0);
  EXPECT_EQ(walked[2].UploadK, 0);
}

TEST_F(EnigmaWalk, KeepsTheNamesInUtf8AndShowsThemInCodePage437) {
  // Fills the limit exactly. With more text behind it, the cut falls right before the accented
  // letter, so none of that letter's bytes may remain. The case with the stray byte shows that the
  // repair happens on reading, as SQLite stores text without checking its encoding.
  const std::string longest(36, 'L');
  struct Case {
    std::string Stored;
    std::string Utf8;
    std::string Cp437;
  } cases[] = {
      {"Ren\u00E9e \u00C7elik", "Ren\u00E9e \u00C7elik",
       "Ren\x82"
       "e \x80"
       "elik"},
      {"\u65E5\u672C\u8A9E\u30E6\u30FC\u30B6\u30FC", "\u65E5\u672C\u8A9E\u30E6\u30FC\u30B6\u30FC", "???????"},
      {"cool \U0001F60E", "cool \U0001F60E", "cool ?"},
      {"Zoe\u0308", "Zoe\u0308", "Zoe?"},
      {longest, longest, longest},
      {longest + "\u00E9XYZ", longest, longest},
      {std::string(40, 'x') + "\U0001F600", std::string(36, 'x'), std::string(36, 'x')},
      {"bad \xC3(", "bad \uFFFD(", "bad ?("},
  };
  std::vector<EnigmaRow> rows{EnigmaRoot()};
  for (std::size_t index = 0; index < std::size(cases); ++index) {
    rows.push_back({static_cast<std::int64_t>(index + 2), cases[index].Stored, {}});
  }
  const std::vector<WalkedUser> walked = WalkRows(rows);
  ASSERT_EQ(walked.size(), std::size(cases));
  for (std::size_t index = 0; index < walked.size(); ++index) {
    EXPECT_EQ(walked[index].Name, cases[index].Utf8) << index;
    EXPECT_EQ(walked[index].Cp437Name, cases[index].Cp437) << index;
  }
}

TEST_F(EnigmaWalk, ABaseOfOnlyTheSysopOrOfNoOneHasNoUsers) {
  EXPECT_TRUE(WalkRows({EnigmaRoot()}).empty());
  // The first base already occupies Path(), so the one without any user gets a directory of its
  // own.
  TempDir dir;
  WriteEnigmaBase(dir.File("user.sqlite3"), {});
  EXPECT_TRUE(WalkEnigmaBase(dir.File("user.sqlite3")).empty());
}

// The sort of the properties in the read's first step acts on a stop
// signal as the walk between users does: fault 255, before any user.
TEST_F(EnigmaWalk, AStopSignalDuringTheFirstStepEndsTheRead) {
  std::vector<EnigmaRow> rows{EnigmaRoot()};
  for (int id = 2; id < 500; ++id) rows.push_back({id, "user " + std::to_string(id), {{"post_count", "5"}}});
  WriteEnigmaBase(Path(), rows);
  // The statement runs in a child process, so the handlers, the signal and the exit leave the test
  // runner alone. The signal is raised before Open, so it is already noted when the read begins. A
  // normal exit with 255 is required: death by the signal, or reaching exit(0) because the read
  // went through, fails the test.
  EXPECT_EXIT(
      {
        InstallRunTimeSignals();
        raise(SIGTERM);
        EnigmaUserBase users;
        users.Open(Path());
        EndIfUserBaseFailed(users);
        std::exit(0);
      },
      ::testing::ExitedWithCode(255), "");
}

// A removed user's id taken by the next new one: the new user, with the new
// user's own first-on time and none of the old properties.
TEST_F(EnigmaWalk, AReusedIdIsTheNewUser) {
  WriteEnigmaBase(Path(), {EnigmaRoot(),
                           {2, "stays", {{"post_count", "2"}}},
                           {3, "leaves", {{"post_count", "300"}, {"account_created", "2020-01-01T00:00:00.000Z"}}}});
  BbsConnection bbs(Path());
  // SQLite keeps the foreign key setting per connection, so it is switched on here in the same
  // call as the delete. The removed user's properties then go too; otherwise the 300 posts would
  // wait under id 3 for the user added next.
  bbs.Execute("PRAGMA foreign_keys = ON; DELETE FROM user WHERE id = 3;");
  bbs.Add({3, "arrives", {{"login_count", "1"}, {"account_created", "2026-06-22T13:45:07.123Z"}}});
  const std::vector<WalkedUser> walked = WalkEnigmaBase(Path());
  ASSERT_EQ(walked.size(), 2u);
  EXPECT_EQ(walked[1].Number, 3);
  EXPECT_EQ(walked[1].Name, "arrives");
  EXPECT_EQ(walked[1].Posts, 0);
  EXPECT_EQ(walked[1].Calls, 1);
  EXPECT_EQ(walked[1].Since, 1782135907);
}

// Equal values rank as they do in a Telegard file: the earlier user stays
// ahead in lists 1 to 14, the later one goes ahead in the kilobyte lists.
TEST_F(EnigmaWalk, TiesBreakByIdInEveryList) {
  // User 4 is written before user 2, so the order of writing cannot explain the result. With equal
  // values, both lists checked here expect the lower id first.
  WriteEnigmaBase(Path(), {EnigmaRoot(),
                           {4, "later", {{"post_count", "70000"}, {"ul_total_bytes", "5000000000"}}},
                           {2, "earlier", {{"post_count", "70000"}, {"ul_total_bytes", "5000000000"}}}});
  // Fills the global Rankings, so it must come before the lists are read. The 2 leaves out the
  // sysop. Lists and places are both numbered from 1.
  ASSERT_EQ(RankUserBase({UserBaseKind::Enigma, Path()}).Walked, 2);
  EXPECT_EQ(Rankings.Lists[1].Names[1], "earlier");
  EXPECT_EQ(Rankings.Lists[1].Names[2], "later");
  EXPECT_EQ(Rankings.Lists[1].Values[1], 70000);
  EXPECT_EQ(Rankings.Lists[15].Names[1], "earlier");
  EXPECT_EQ(Rankings.Lists[15].Names[2], "later");
  // 5000000000 / 1024 is 4882812.5, rounded down.
  EXPECT_EQ(Rankings.Lists[15].Values[1], 4882812);
  EXPECT_EQ(Rankings.Lists[1].Utf8Names[1], "earlier");
}

TEST_F(EnigmaWalk, TellsAFileItCannotOpen) {
  dir_.MakeDirectory("db");
  // Error is an errno value. A directory is told apart from a missing file: it exists but cannot
  // be read as a base, hence EISDIR. An empty path counts as missing.
  struct Case {
    std::string Path;
    int Error;
  } cases[] = {
      {"", ENOENT},
      {dir_.File("missing.sqlite3"), ENOENT},
      {dir_.File("nowhere/user.sqlite3"), ENOENT},
      {dir_.File("db"), EISDIR},
  };
  for (const Case& c : cases) {
    EnigmaUserBase users;
    EXPECT_FALSE(users.Open(c.Path)) << c.Path;
    // Stops the test when no problem is reported, since the next lines look into it.
    ASSERT_TRUE(users.Problem()) << c.Path;
    EXPECT_EQ(users.Problem()->End, UserBaseEnd::NotOpened) << c.Path;
    EXPECT_EQ(users.Problem()->Error, c.Error) << c.Path;
  }
  if (geteuid() != 0) {  // root reads whatever the mode says
    WriteEnigmaBase(dir_.File("locked.sqlite3"), {EnigmaRoot()});
    // The mode is taken away after the base is written, so the refusal meets the reader and not
    // the writer.
    ASSERT_EQ(chmod(dir_.File("locked.sqlite3").c_str(), 0), 0);
    EnigmaUserBase users;
    EXPECT_FALSE(users.Open(dir_.File("locked.sqlite3")));
    ASSERT_TRUE(users.Problem());
    EXPECT_EQ(users.Problem()->End, UserBaseEnd::NotOpened);
    EXPECT_EQ(users.Problem()->Error, EACCES);
  }
}

// Found as Valdrek.cfg's DOS path names it, whatever the case on disk.
TEST_F(EnigmaWalk, FindsThePathCaseBlindWithBackslashes) {
  dir_.MakeDirectory("Enigma/DB");
  WriteEnigmaBase(dir_.File("Enigma/DB/user.sqlite3"), {EnigmaRoot(), {2, "found", {}}});
  // The case differs in both directories and in the file name, so each part of the path has to be
  // matched by itself. The front part from dir_ keeps its forward slashes, which shows that the
  // two separators may be mixed.
  const std::vector<WalkedUser> walked = WalkEnigmaBase(dir_.Path() + "\\ENIGMA\\db\\USER.SQLITE3");
  ASSERT_EQ(walked.size(), 1u);
  EXPECT_EQ(walked[0].Name, "found");
}

// Every kind of user the generator makes, in both journal modes: the walk
// gives back what make-userlst wrote, user by user.
TEST_F(EnigmaWalk, GivesBackWhatTheGeneratorWrote) {
  for (const bool wal : {true, false}) {
    SCOPED_TRACE(wal ? "WAL" : "rollback journal");
    TempDir dir;
    EnigmaBaseOptions options;
    // Rates are per million: 50000 is 5 percent, so about 50 of 1000 users for a kind. The seed is
    // fixed, and the same options later build the generator that gives the expected users, so the
    // two must not drift apart.
    options.Users = {
        .Seed = 5, .Users = 1000, .PurgedPerMillion = 50000, .LongNamesPerMillion = 50000, .ExtremesPerMillion = 50000};
    options.Wal = wal;
    options.DisabledPerMillion = options.InactivePerMillion = options.LockedPerMillion = 50000;
    options.Utf8NamesPerMillion = 100000;
    options.DecimalTextPerMillion = 100000;
    ASSERT_EQ(WriteEnigmaUserBase(dir.File("user.sqlite3"), options), "");
    const std::vector<WalkedUser> walked = WalkEnigmaBase(dir.File("user.sqlite3"));
    ASSERT_EQ(walked.size(), 1000u);
    // Starts the same sequence over, in place of a kept list of what was written. It moves on by
    // one user for each user walked, so a single user skipped or repeated by the walk would put
    // the two out of step; the check of the number ends the test at the first such user.
    EnigmaUserGenerator generator(options);
    for (const WalkedUser& user : walked) {
      const GeneratedEnigmaUser expected = generator.NextUser();
      const UserRecord& counts = expected.Counts;
      ASSERT_EQ(user.Number, expected.Id);
      // Only ASCII names are longer than 36 characters.
      const bool ascii = std::all_of(expected.Name.begin(), expected.Name.end(),
                                     [](char character) { return static_cast<unsigned char>(character) < 0x80; });
      // Cutting with substr counts bytes, which matches the limit of 36 characters only while each
      // character is one byte. For other names the cut could split a character, so they are
      // compared whole.
      EXPECT_EQ(user.Name, ascii ? expected.Name.substr(0, 36) : expected.Name) << user.Number;
      EXPECT_EQ(user.Ranked, expected.Status != '0' && expected.Status != '1') << user.Number;
      EXPECT_EQ(user.Since, expected.Created) << user.Number;
      // The eight counters are joined into one check, so a failure names the user but not the
      // counter that differs.
      EXPECT_TRUE(user.Posts == counts.MessagesPosted && user.Mail == counts.PrivateMailPosted &&
                  user.Calls == counts.Calls && user.Minutes == counts.MinutesOnline &&
                  user.Uploads == counts.Uploads && user.Downloads == counts.Downloads &&
                  user.UploadK == counts.UploadK && user.DownloadK == counts.DownloadK)
          << "user " << user.Number;
    }
  }
}

}  // namespace
