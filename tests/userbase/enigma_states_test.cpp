// The ENiGMA user base read beside the BBS: each state its files can be in,
// read by a reader with and without the right to write there; what a lock
// of the BBS does to the read; files that are not an ENiGMA user base. Each
// read runs in a process of its own (tests/userbase/user_base_probe.cpp),
// so that the door's faults end it as they end a call.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/userbase/enigma_fixture.h"
#include "tools/user_list_generator.h"

namespace {

const std::vector<EnigmaRow> Committed{EnigmaRoot(), {2, "alpha", {{"post_count", "2"}}}, {3, "beta", {}}};
const std::vector<std::string> CommittedUsers{"2 R 0 2 0 0 0 0 0 0 0 alpha", "3 R 0 0 0 0 0 0 0 0 0 beta"};
// Committed after the checkpoint, so held by the write-ahead log alone.
const std::vector<std::string> LoggedUsers{"2 R 0 20 0 0 0 0 0 0 0 alpha", "3 R 0 0 0 0 0 0 0 0 0 beta",
                                           "4 R 0 0 0 7 0 0 0 0 0 gamma"};

// A node directory that anyone may write (PROG_ERR.LOG goes there) beside
// the BBS's db directory, both under a temporary directory anyone may enter.
class BesideTheBbs : public ::testing::Test {
 protected:
  BesideTheBbs() {
    chmod(dir_.Path().c_str(), 0755);
    dir_.MakeDirectory("db");
    dir_.MakeDirectory("node");
    chmod(Node().c_str(), 0777);
  }
  std::string Db() const { return dir_.File("db"); }
  std::string Base() const { return dir_.File("db/user.sqlite3"); }
  std::string Node() const { return dir_.File("node"); }
  ProcessResult Walk(bool asNobody = false) const { return RunEnigmaProbe({"walk", Base()}, Node(), asNobody); }
  std::string Log() const { return dir_.Read("node/PROG_ERR.LOG"); }
  TempDir dir_;
};

enum class Beside {
  LiveLog,        // ENiGMA running: its connection open, users in the log
  LeftLog,        // ENiGMA stopped by process.exit(): -wal and -shm left
  Alone,          // checkpointed: the file alone, in WAL mode
  Rollback,       // an ENiGMA before 2026-04: the file alone, rollback journal
  LogWithoutShm,  // -wal left, -shm removed
};

struct State {
  const char* What;
  Beside Files;
  int ExitCode;
  const std::vector<std::string>* Users;  // none for a read that fails
};

struct Access {
  const char* What;
  bool Nobody;
  mode_t DirectoryMode;
  mode_t FileMode;
};

// The files of the state in db/; the connection of a running BBS, if any.
std::unique_ptr<BbsConnection> MakeState(Beside files, const std::string& path) {
  WriteEnigmaBase(path, Committed, files == Beside::Rollback ? Journal::Rollback : Journal::Wal);
  if (files == Beside::Alone || files == Beside::Rollback) return nullptr;
  auto bbs = std::make_unique<BbsConnection>(path);
  bbs->KeepLogOnClose();
  bbs->Add({4, "gamma", {{"login_count", "7"}}});
  bbs->Execute("UPDATE user_property SET prop_value = '20' WHERE user_id = 2 AND prop_name = 'post_count'");
  if (files == Beside::LiveLog) return bbs;
  bbs.reset();
  if (files == Beside::LogWithoutShm) std::filesystem::remove(path + "-shm");
  return nullptr;
}

// Each state of the files as the reader finds them, read as the BBS's own
// user, as another user without write access, and as another user in a
// directory anyone may write: the users of the state, or the clear error;
// and every file as it was, no file more or less.
TEST_F(BesideTheBbs, EachStateOfTheFilesIsReadWithoutAFileWrittenOrMade) {
  const State states[] = {
      {"ENiGMA running: db, -wal and -shm", Beside::LiveLog, 0, &LoggedUsers},
      {"ENiGMA stopped: db, -wal and -shm left", Beside::LeftLog, 0, &LoggedUsers},
      {"checkpointed: db alone in WAL mode", Beside::Alone, 0, &CommittedUsers},
      {"rollback journal: db alone", Beside::Rollback, 0, &CommittedUsers},
      {"db and -wal without -shm", Beside::LogWithoutShm, 5, nullptr},
  };
  const Access accesses[] = {
      {"as the BBS's user", false, 0755, 0644},
      {"as another user, without write access", true, 0755, 0644},
      {"as another user, everything writable by all", true, 0777, 0666},
  };
  const bool nobody = CanRunAsNobody();
  for (const State& state : states) {
    for (const Access& access : accesses) {
      if (access.Nobody && !nobody) continue;
      SCOPED_TRACE(std::string(state.What) + ", " + access.What);
      std::filesystem::remove_all(Db());
      dir_.MakeDirectory("db");
      std::remove(dir_.File("node/PROG_ERR.LOG").c_str());
      const std::unique_ptr<BbsConnection> bbs = MakeState(state.Files, Base());
      for (const auto& [name, bytes] : FilesIn(Db())) chmod((Db() + "/" + name).c_str(), access.FileMode);
      // Without root, the test's own user is the other one: the modes bind it.
      const bool readOnly = access.DirectoryMode == 0755 && (access.Nobody || geteuid() != 0);
      chmod(Db().c_str(), readOnly && geteuid() != 0 ? 0555 : access.DirectoryMode);
      const auto before = FilesIn(Db());

      const ProcessResult result = Walk(access.Nobody);
      EXPECT_EQ(result.ExitCode, state.ExitCode) << result.Out << result.Err;
      if (state.Users != nullptr) {
        EXPECT_EQ(UsersOf(result.Out), *state.Users) << result.Out;
      } else {
        EXPECT_NE(result.Out.find("valdrek: the ENiGMA user base " + Base() + ": its write-ahead log " + Base() +
                                  "-wal has no -shm file beside it"),
                  std::string::npos)
            << result.Out;
        EXPECT_NE(Log().find("Exitcode = 5\r\n"), std::string::npos) << Log();
      }
      EXPECT_EQ(FilesIn(Db()), before) << "no file of the BBS made, written or removed";
      chmod(Db().c_str(), 0755);
    }
  }
}

// The sqlite3 tool with a transaction of the BBS open on the database until
// the test lets go, as ENiGMA holds one while it writes.
class HeldTransaction {
 public:
  HeldTransaction(const std::string& path, const std::string& sql) {
    int input[2], output[2];
    EXPECT_EQ(pipe2(input, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(output, O_CLOEXEC), 0);
    child_ = fork();
    if (child_ == 0) {
      dup2(input[0], STDIN_FILENO);
      dup2(output[1], STDOUT_FILENO);
      execlp("sqlite3", "sqlite3", path.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(input[0]);
    close(output[1]);
    input_ = input[1];
    const std::string script = sql + "\n.print held\n";
    EXPECT_EQ(write(input_, script.data(), script.size()), static_cast<ssize_t>(script.size()));
    std::string said;
    pollfd ready{output[0], POLLIN, 0};
    while (said.find("held") == std::string::npos && poll(&ready, 1, 10000) == 1) {
      char buffer[256];
      const ssize_t count = read(output[0], buffer, sizeof buffer);
      if (count <= 0) break;
      said.append(buffer, static_cast<std::size_t>(count));
    }
    close(output[0]);
    EXPECT_NE(said.find("held"), std::string::npos) << said;
  }
  ~HeldTransaction() {
    close(input_);  // the tool ends; its transaction is never committed
    int status = 0;
    waitpid(child_, &status, 0);
  }

 private:
  pid_t child_ = -1;
  int input_ = -1;
};

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A write of the BBS under way, its rows not committed: the committed users,
// at once, in either journal mode.
TEST_F(BesideTheBbs, AWriteTransactionOfTheBbsNeitherBlocksTheReadNorShowsInIt) {
  for (const Journal journal : {Journal::Wal, Journal::Rollback}) {
    SCOPED_TRACE(journal == Journal::Wal ? "WAL" : "rollback journal");
    std::filesystem::remove_all(Db());
    dir_.MakeDirectory("db");
    WriteEnigmaBase(Base(), Committed, journal);
    const HeldTransaction held(Base(),
                               "BEGIN IMMEDIATE; INSERT INTO user VALUES (9, 'uncommitted'); "
                               "UPDATE user_property SET prop_value = '999' WHERE user_id = 2;");
    const auto start = std::chrono::steady_clock::now();
    const ProcessResult result = Walk();
    EXPECT_LT(SecondsSince(start), 2.0) << "the read waited for the writer";
    EXPECT_EQ(result.ExitCode, 0) << result.Out;
    EXPECT_EQ(UsersOf(result.Out), CommittedUsers) << result.Out;
  }
}

// A rollback-journal database the BBS holds locked (its exclusive lock, as
// when it commits): the reader waits its few seconds, then ends with access
// denied and says why.
TEST_F(BesideTheBbs, ADatabaseLockedPastTheWaitIsAccessDenied) {
  WriteEnigmaBase(Base(), Committed, Journal::Rollback);
  const HeldTransaction held(Base(), "BEGIN EXCLUSIVE;");
  const auto start = std::chrono::steady_clock::now();
  const ProcessResult result = Walk();
  const double waited = SecondsSince(start);
  EXPECT_GE(waited, 2.9);
  EXPECT_LT(waited, 8.0);
  EXPECT_EQ(result.ExitCode, 5) << result.Out;
  EXPECT_NE(result.Out.find("valdrek: the ENiGMA user base " + Base() +
                            ": held locked by the BBS for more than 3 seconds (database is locked)"),
            std::string::npos)
      << result.Out;
  EXPECT_NE(Log().find("Exitcode = 5\r\n"), std::string::npos) << Log();
  EXPECT_TRUE(UsersOf(result.Out).empty());
}

// What is no ENiGMA user base, or is one no more: fault 100 after one line
// that names the kind, the path and what is wrong.
TEST_F(BesideTheBbs, AFileThatIsNoEnigmaUserBaseIsFault100) {
  struct Case {
    const char* What;
    void (*Make)(const std::string& path);
    const char* Says;
  } cases[] = {
      {"a Telegard USER.LST", [](const std::string& path) { WriteUserList(path, {.Users = 20}); },
       ": not an SQLite database"},
      {"a text file", [](const std::string& path) { std::ofstream(path) << "SQLite format 2\nuser alpha\n"; },
       ": not an SQLite database"},
      {"an empty file", [](const std::string& path) { std::ofstream{path}; }, ": not an SQLite database"},
      {"ENiGMA's message.sqlite3",
       [](const std::string& path) {
         BbsConnection bbs(path);
         bbs.Execute("CREATE TABLE message (message_id INTEGER PRIMARY KEY, area_tag VARCHAR NOT NULL)");
       },
       ": no such table: user: not a user.sqlite3 of ENiGMA"},
      {"users without their properties",
       [](const std::string& path) {
         BbsConnection bbs(path);
         bbs.Execute("CREATE TABLE user (id INTEGER PRIMARY KEY, user_name VARCHAR NOT NULL)");
       },
       ": no such table: user_property: not a user.sqlite3 of ENiGMA"},
      {"a database cut short",
       [](const std::string& path) {
         std::vector<EnigmaRow> rows{EnigmaRoot()};
         for (int id = 2; id < 400; ++id) rows.push_back({id, "user " + std::to_string(id), {{"post_count", "1"}}});
         WriteEnigmaBase(path, rows, Journal::Rollback);
         std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2 + 100);
       },
       ": database disk image is malformed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    std::filesystem::remove_all(Db());
    dir_.MakeDirectory("db");
    std::remove(dir_.File("node/PROG_ERR.LOG").c_str());
    c.Make(Base());
    const ProcessResult result = Walk();
    EXPECT_EQ(result.ExitCode, 100) << result.Out << result.Err;
    EXPECT_NE(result.Out.find("valdrek: the ENiGMA user base " + Base() + c.Says), std::string::npos) << result.Out;
    EXPECT_NE(Log().find("Exitcode = 100\r\n"), std::string::npos) << Log();
  }
}

}  // namespace
