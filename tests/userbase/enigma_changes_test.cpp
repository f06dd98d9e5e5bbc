// The ENiGMA user base changed while the door walks it: by the BBS (users
// added, rewritten, removed, the log checkpointed, the BBS started), by hand
// (the file cut, a backup renamed over it). Each change runs once the walk
// has handed out 100 of its 300 users, and the walk must give the users of
// the base before the change or after it, or end with a clear error: never
// a crash, a user twice or a mix of the two. The outcome each case shows is
// the table in doc/guide-enigma.md.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/userbase/enigma_fixture.h"

namespace {

constexpr int Users = 300;
constexpr int ChangeAfter = 100;

// Users 2 to 301; user n posted n messages and called 2n times.
std::vector<EnigmaRow> Rows(int users, int postsTimes) {
  std::vector<EnigmaRow> rows{EnigmaRoot()};
  for (int id = 2; id < users + 2; ++id) {
    rows.push_back({id,
                    "user " + std::to_string(id),
                    {{"account_status", "2"},
                     {"post_count", std::to_string(id * postsTimes)},
                     {"login_count", std::to_string(2 * id)},
                     {"real_name", std::string(100, 'r')}}});
  }
  return rows;
}

enum class Files {
  WithLog,   // WAL mode, -wal and -shm left with committed users in them
  Alone,     // WAL mode, checkpointed: read with immutable=1
  Rollback,  // rollback journal
};

enum class Outcome { Before, After, Fault100 };

struct Case {
  const char* Change;
  // Run by /bin/sh with the database's path as $1, stdout to /dev/null;
  // a BBS's own writes keep the log when it closes, as ENiGMA does.
  const char* Script;
  Files State;
  Outcome Expected;
  bool BeganAgain = false;  // the read made again, the way a live base is read
};

constexpr const char* Sqlite = "sqlite3 -cmd '.timeout 1000' -cmd '.dbconfig no_ckpt_on_close on' \"$1\" ";
const std::string Grown = std::string(Sqlite) +
                          "\"INSERT INTO user VALUES (900, 'newcomer'); "
                          "INSERT INTO user_property VALUES (900, 'post_count', '90000');\"";
const std::string Rewritten = std::string(Sqlite) +
                              "\"UPDATE user_property SET prop_value = '99999' "
                              "WHERE prop_name = 'post_count' AND user_id IN (50, 250);\"";
const std::string Removed =
    std::string(Sqlite) + "\"PRAGMA foreign_keys = ON; DELETE FROM user WHERE id IN (60, 260);\"";
const std::string Checkpointed = std::string(Sqlite) + "'PRAGMA wal_checkpoint(TRUNCATE)'";
const std::string Vacuumed = std::string(Sqlite) + "VACUUM";
constexpr const char* CutToAPage = "truncate -s $(( $(stat -c %s \"$1\") / 2 / 4096 * 4096 )) \"$1\"";
constexpr const char* CutInAPage = "truncate -s $(( $(stat -c %s \"$1\") / 2 / 4096 * 4096 + 1000 )) \"$1\"";
constexpr const char* Renamed = "mv \"$1.new\" \"$1\" && rm -f \"$1-wal\" \"$1-shm\"";

const Case Cases[] = {
    {"users added", Grown.c_str(), Files::WithLog, Outcome::Before},
    {"users added", Grown.c_str(), Files::Alone, Outcome::After, true},
    {"users added", Grown.c_str(), Files::Rollback, Outcome::Before},
    {"properties rewritten", Rewritten.c_str(), Files::WithLog, Outcome::Before},
    {"properties rewritten", Rewritten.c_str(), Files::Alone, Outcome::After, true},
    {"properties rewritten", Rewritten.c_str(), Files::Rollback, Outcome::Before},
    {"users removed", Removed.c_str(), Files::WithLog, Outcome::Before},
    {"users removed", Removed.c_str(), Files::Alone, Outcome::After, true},
    {"users removed", Removed.c_str(), Files::Rollback, Outcome::Before},
    {"the log checkpointed", Checkpointed.c_str(), Files::WithLog, Outcome::Before},
    {"vacuumed", Vacuumed.c_str(), Files::WithLog, Outcome::Before},
    {"vacuumed", Vacuumed.c_str(), Files::Alone, Outcome::Before, true},  // the same users
    {"vacuumed", Vacuumed.c_str(), Files::Rollback, Outcome::Before},
    // The properties are all read by the first step: the users' pages left are in the front half.
    {"cut to a whole page", CutToAPage, Files::WithLog, Outcome::Before},
    {"cut to a whole page", CutToAPage, Files::Alone, Outcome::Fault100},
    {"cut to a whole page", CutToAPage, Files::Rollback, Outcome::Fault100},
    {"cut inside a page", CutInAPage, Files::WithLog, Outcome::Before},
    {"cut inside a page", CutInAPage, Files::Alone, Outcome::Fault100},
    {"cut inside a page", CutInAPage, Files::Rollback, Outcome::Fault100},
    {"a backup renamed over it", Renamed, Files::WithLog, Outcome::Before},
    {"a backup renamed over it", Renamed, Files::Alone, Outcome::After, true},
    {"a backup renamed over it", Renamed, Files::Rollback, Outcome::Before},
};

const char* NameOf(Files files) {
  switch (files) {
    case Files::WithLog: return "WAL, -wal and -shm";
    case Files::Alone: return "WAL, checkpointed";
    case Files::Rollback: return "rollback journal";
  }
  return "";
}

const char* NameOf(Outcome outcome) {
  switch (outcome) {
    case Outcome::Before: return "before";
    case Outcome::After: return "after";
    case Outcome::Fault100: return "fault 100";
  }
  return "";
}

// The base in its state: with a log, some users are in the log alone.
void MakeBase(Files files, const std::string& path) {
  const bool log = files == Files::WithLog;
  WriteEnigmaBase(path, Rows(log ? Users - 20 : Users, 1), files == Files::Rollback ? Journal::Rollback : Journal::Wal);
  if (!log) return;
  BbsConnection bbs(path);
  bbs.KeepLogOnClose();
  const std::vector<EnigmaRow> rows = Rows(Users, 1);
  for (auto row = rows.end() - 20; row != rows.end(); ++row) bbs.Add(*row);
}

// The read made again offers the ranked sysop, root, again.
TEST(EnigmaChangedWhileRead, KeepsOfferingTheSysopWhenTheReadBeginsAgain) {
  TempDir dir;
  const std::string path = dir.File("user.sqlite3");
  MakeBase(Files::Alone, path);
  setenv("VALDREK_RANK_SYSOP", "ON", 1);
  const ProcessResult changed = RunEnigmaProbe(
      {"walk", path, std::to_string(ChangeAfter), "/bin/sh", "-c", Grown + " >/dev/null", "sh", path}, dir.Path());
  unsetenv("VALDREK_RANK_SYSOP");
  ASSERT_EQ(changed.ExitCode, 0) << changed.Out << changed.Err;
  const std::size_t again = changed.Out.find("began again\n");
  ASSERT_NE(again, std::string::npos) << changed.Out;
  EXPECT_TRUE(changed.Out.starts_with("1 ")) << changed.Out;
  EXPECT_EQ(changed.Out.compare(again + 12, 2, "1 "), 0) << changed.Out.substr(again);
}

TEST(EnigmaChangedWhileRead, GivesTheUsersOfTheBaseBeforeOrAfterTheChangeOrAClearError) {
  for (const Case& c : Cases) {
    SCOPED_TRACE(std::string(c.Change) + ", " + NameOf(c.State));
    TempDir dir;
    const std::string path = dir.File("user.sqlite3");
    MakeBase(c.State, path);
    // The backup: other users, other counts, no log.
    WriteEnigmaBase(path + ".new", Rows(Users / 2, 3), c.State == Files::Rollback ? Journal::Rollback : Journal::Wal);
    const ProcessResult before = RunEnigmaProbe({"walk", path}, dir.Path());
    ASSERT_EQ(before.ExitCode, 0) << before.Out;
    ASSERT_EQ(UsersOf(before.Out).size(), static_cast<std::size_t>(Users));

    const ProcessResult changed = RunEnigmaProbe(
        {"walk", path, std::to_string(ChangeAfter), "/bin/sh", "-c", std::string(c.Script) + " >/dev/null", "sh", path},
        dir.Path());
    const ProcessResult after = RunEnigmaProbe({"walk", path}, dir.Path());
    const std::vector<std::string> users = UsersOf(changed.Out);
    Outcome outcome = Outcome::Fault100;
    if (changed.ExitCode == 0 && users == UsersOf(before.Out)) outcome = Outcome::Before;
    if (changed.ExitCode == 0 && users == UsersOf(after.Out) && users != UsersOf(before.Out)) {
      outcome = Outcome::After;
    }
    if (changed.ExitCode == 100) {
      EXPECT_NE(changed.Out.find("valdrek: the ENiGMA user base " + path + ": "), std::string::npos) << changed.Out;
    } else {
      EXPECT_EQ(changed.ExitCode, 0) << changed.Out << changed.Err;
      EXPECT_TRUE(outcome != Outcome::Fault100) << "a mix of before and after:\n" << changed.Out;
    }
    EXPECT_EQ(NameOf(outcome), std::string(NameOf(c.Expected))) << changed.Out;
    EXPECT_EQ(changed.Out.find("began again") != std::string::npos, c.BeganAgain) << changed.Out;
  }
}

}  // namespace
