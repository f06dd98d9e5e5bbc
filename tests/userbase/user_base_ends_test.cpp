// Every kind of user base meets each fault and ends the same way as the
// others, through the one mapping of a problem to the run's end: the probe
// is a real process, so the exit code, the console line and PROG_ERR.LOG
// are the door's own.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tools/enigma_user_base_writer.h"
#include "tools/synchronet_user_list.h"
#include "tools/user_list_generator.h"
#include "userbase/mystic_format.h"
#include "userbase/telegard_format.h"
#include "userbase/user_bases.h"
#include "userbase/wwiv_format.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::int64_t Users = 150;  // past one block of every kind

// How the package keeps others off a block while it writes.
enum class PackageLock { None, Flock, Range, Sqlite };

struct Kind {
  const char* Setting;  // VALDREK_USERFILE
  const char* File;
  PackageLock Lock;
  // Writes a base of Users users at the path, in the directory.
  std::function<bool(const TempDir& dir, const std::string& path, bool rollback)> Write;
};

// Named in the test's output by its setting.
void PrintTo(const Kind& kind, std::ostream* out) { *out << kind.Setting; }

const UserListOptions Options{.Seed = 26, .Users = Users, .PurgedPerMillion = 0};

bool WriteRecords(const std::string& path, const UserFileFormat& format) {
  return WriteUserList(path, Options, format);
}

const Kind Kinds[] = {
    {"2089", "USER.LST", PackageLock::None,
     [](const TempDir&, const std::string& path, bool) { return WriteRecords(path, TelegardUserFile); }},
    {"tg2", "USER.LST", PackageLock::None,
     [](const TempDir&, const std::string& path, bool) { return WriteRecords(path, Telegard2UserFile); }},
    {"synchronet", "data/user/user.tab", PackageLock::Range,
     [](const TempDir&, const std::string& path, bool) {
       return WriteSynchronetUserList(path, Options, SynchronetLayout::UserTab);
     }},
    {"mystic", "mystic/data/users.dat", PackageLock::None,
     [](const TempDir& dir, const std::string& path, bool) {
       return WriteRecords(path, Mystic112UserFile) &&
              WriteMysticDat(dir.File("mystic"), Mystic112UserFile, dir.File("mystic/data"), Users);
     }},
    {"wwiv", "data/user.lst", PackageLock::Flock,
     [](const TempDir&, const std::string& path, bool) { return WriteRecords(path, WwivUserFile); }},
    {"enigma", "db/user.sqlite3", PackageLock::Sqlite,
     [](const TempDir&, const std::string& path, bool rollback) {
       return WriteEnigmaUserBase(path, {.Users = Options, .Wal = !rollback}).empty();
     }},
};

// The classes of end a problem maps to.
enum class End {
  Walked,     // every user, as a clean walk gives them: exit 0
  NotOpened,  // the call goes on without lists
  Refused,    // one console line naming the kind and path, logged, fault 100
  Locked,     // the same, fault 5
  Stopped,    // fault 255, within 0.2 s of the signal
};

struct Setting {
  TempDir Dir;
  std::string Path;
};

std::vector<std::pair<std::string, std::string>> Environment(const Kind& kind) {
  return {{"VALDREK_USERFILE", kind.Setting}, {"mysticbbs", ""}};
}

std::vector<std::string> ProbeWalk(const std::string& path) { return {USER_BASE_PROBE_PATH, "walk", path}; }

ProcessResult RunProbe(const Setting& setting, const Kind& kind, std::vector<std::string> arguments,
                       std::vector<std::pair<std::string, std::string>> more = {}) {
  ProcessOptions options;
  options.WorkingDirectory = setting.Dir.Path();
  options.Environment = Environment(kind);
  options.Environment.insert(options.Environment.end(), more.begin(), more.end());
  options.Timeout = std::chrono::seconds(20);
  return RunProcess(arguments, options);
}

void Made(Setting& setting, const Kind& kind, bool rollback = false) {
  setting.Path = setting.Dir.File(kind.File);
  std::filesystem::create_directories(std::filesystem::path(setting.Path).parent_path());
  ASSERT_TRUE(kind.Write(setting.Dir, setting.Path, rollback)) << kind.Setting;
}

// The line and the log of a refused base: the kind and the path named.
void ExpectTold(const Setting& setting, const ProcessResult& result, int fault, const std::string& what) {
  EXPECT_EQ(result.ExitCode, fault) << what << "\n" << result.Out << result.Err;
  EXPECT_NE(result.Out.find("valdrek: the "), std::string::npos) << what << "\n" << result.Out;
  EXPECT_NE(result.Out.find(setting.Path), std::string::npos) << what << "\n" << result.Out;
  EXPECT_NE(setting.Dir.Read("PROG_ERR.LOG").find("Exitcode = " + std::to_string(fault) + "\r\n"), std::string::npos)
      << what;
}

void ExpectEnd(const Setting& setting, const ProcessResult& result, End end, const std::string& clean,
               const std::string& what) {
  switch (end) {
    case End::Walked:
      EXPECT_EQ(result.ExitCode, 0) << what << "\n" << result.Out << result.Err;
      EXPECT_EQ(result.Out, clean) << what;
      break;
    case End::NotOpened:
      EXPECT_EQ(result.ExitCode, 0) << what;
      EXPECT_NE(result.Err.find("cannot open"), std::string::npos) << what << "\n" << result.Err;
      break;
    case End::Refused: ExpectTold(setting, result, 100, what); break;
    case End::Locked: ExpectTold(setting, result, 5, what); break;
    case End::Stopped: break;  // timed by the caller
  }
}

// Held as the BBS holds it while it writes: past the door's wait.
class HeldLock {
 public:
  HeldLock(PackageLock lock, const std::string& path) {
    if (lock == PackageLock::Sqlite) {
      EXPECT_EQ(sqlite3_open(path.c_str(), &database_), SQLITE_OK);
      EXPECT_EQ(sqlite3_exec(database_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
      return;
    }
    descriptor_ = open(path.c_str(), O_RDWR | O_CLOEXEC);
    EXPECT_GE(descriptor_, 0) << path;
    if (lock == PackageLock::Flock) {
      EXPECT_EQ(flock(descriptor_, LOCK_EX), 0);
    }
    if (lock == PackageLock::Range) {
      struct flock range {};
      range.l_type = F_WRLCK;
      range.l_whence = SEEK_SET;
      EXPECT_EQ(fcntl(descriptor_, F_OFD_SETLK, &range), 0);
    }
  }
  ~HeldLock() {
    if (database_ != nullptr) sqlite3_close_v2(database_);
    if (descriptor_ >= 0) close(descriptor_);
  }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;

 private:
  int descriptor_ = -1;
  sqlite3* database_ = nullptr;
};

// A SIGTERM while the probe waits for the lock: how long it takes to end.
struct StopTimed {
  int ExitCode = -1;
  Clock::duration AfterSignal{};
};

StopTimed StopDuringTheWait(const Setting& setting, const Kind& kind) {
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(setting.Dir.Path().c_str()) != 0) _exit(126);
    for (const auto& [name, value] : Environment(kind)) setenv(name.c_str(), value.c_str(), 1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    execl(USER_BASE_PROBE_PATH, USER_BASE_PROBE_PATH, "walk", setting.Path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // Well inside the wait, which is two seconds at least.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const Clock::time_point signalled = Clock::now();
  kill(child, SIGTERM);
  int status = 0;
  waitpid(child, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Clock::now() - signalled};
}

class UserBaseEnds : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    Made(setting_, GetParam());
    clean_ = RunProbe(setting_, GetParam(), ProbeWalk(setting_.Path)).Out;
    ASSERT_NE(clean_.find("Normal termination"), std::string::npos) << clean_;
  }

  Setting setting_;
  std::string clean_;  // what a walk of the untouched base prints
};

TEST_P(UserBaseEnds, MissingIsNotOpened) {
  const Kind& kind = GetParam();
  std::filesystem::remove(setting_.Path);
  ExpectEnd(setting_, RunProbe(setting_, kind, ProbeWalk(setting_.Path)), End::NotOpened, clean_, "missing");
}

TEST_P(UserBaseEnds, AFileOfAnotherKindOrCutIsRefused) {
  const Kind& kind = GetParam();
  const std::string whole = setting_.Dir.Read(kind.File);
  std::string text;
  while (text.size() < 5000) text += "BBS users\nJOHN DOE\n";
  struct Case {
    const char* What;
    std::string Bytes;
  } cases[] = {
      {"not of the kind", text},
      // Inside a record for the record kinds; a page gone for ENiGMA½'s database.
      {"cut", whole.substr(0, whole.size() - 4096 - 300)},
  };
  for (const Case& c : cases) {
    setting_.Dir.Write(kind.File, c.Bytes);
    ExpectEnd(setting_, RunProbe(setting_, kind, ProbeWalk(setting_.Path)), End::Refused, clean_, c.What);
    std::filesystem::remove(setting_.Dir.File("PROG_ERR.LOG"));
  }
}

TEST_P(UserBaseEnds, ChangedUnderEachWalkIsRefused) {
  const Kind& kind = GetParam();
  const ProcessResult result =
      RunProbe(setting_, kind, {USER_BASE_PROBE_PATH, "walk-each", setting_.Path, "5", "touch", setting_.Path});
  ExpectEnd(setting_, result, End::Refused, clean_, "changed under each walk");
  EXPECT_NE(result.Out.find(": changed under each of "), std::string::npos) << result.Out;
}

// Every call of a kind cut short once, or finding its file busy once: the
// walk goes on as though nothing happened.
TEST_P(UserBaseEnds, EveryCallInterruptedOnceWalksAsEver) {
  const Kind& kind = GetParam();
  for (const char* call : {"read", "open", "lock"}) {
    for (const char* error : {"EINTR", "EAGAIN"}) {
      const std::string fault = std::string(call) + ":1:" + error;
      const ProcessResult result = RunProbe(setting_, kind, ProbeWalk(setting_.Path),
                                            {{"LD_PRELOAD", FAULTS_LIBRARY_PATH},
                                             {"VALDREK_FAULTS_PROGRAM", "user_base_probe"},
                                             {"VALDREK_FAULT", fault},
                                             {"VALDREK_FAULT_EVERY", "2"}});
      ExpectEnd(setting_, result, End::Walked, clean_, fault);
    }
  }
}

TEST_P(UserBaseEnds, LockedPastTheWaitIsRefusedAndAStopDuringItEndsAtOnce) {
  const Kind& kind = GetParam();
  if (kind.Lock == PackageLock::None) GTEST_SKIP() << "the package takes no lock";
  // SQLite's readers of a live WAL base pass a writer by: the rollback
  // journal is what keeps them out.
  if (kind.Lock == PackageLock::Sqlite) {
    std::filesystem::remove(setting_.Path);
    Made(setting_, kind, true);
  }
  const HeldLock held(kind.Lock, setting_.Path);
  ExpectEnd(setting_, RunProbe(setting_, kind, ProbeWalk(setting_.Path)), End::Locked, clean_, "locked");
  const StopTimed stopped = StopDuringTheWait(setting_, kind);
  EXPECT_EQ(stopped.ExitCode, 255);
  EXPECT_LT(stopped.AfterSignal, std::chrono::milliseconds(200));
}

// The caller's record read alone waits for the package's lock as a block
// does, and a lock held past the wait stops the walk with the same problem.
TEST_P(UserBaseEnds, ALookUpLockedPastTheWaitStopsTheWalk) {
  const Kind& kind = GetParam();
  if (kind.Lock != PackageLock::Flock && kind.Lock != PackageLock::Range) GTEST_SKIP() << "no record read alone";
  const std::unique_ptr<UserSource> users = OpenUserBase({*UserBaseKindNamed(kind.Setting), setting_.Path});
  ASSERT_FALSE(users->Problem());
  const HeldLock held(kind.Lock, setting_.Path);
  const UserLookUp found = users->UserNumbered(2);
  EXPECT_TRUE(found.Supported);
  EXPECT_FALSE(found.User);
  ASSERT_TRUE(users->Problem());
  EXPECT_EQ(users->Problem()->End, UserBaseEnd::Refused);
  EXPECT_EQ(users->Problem()->Fault, DosError::AccessDenied);
  EXPECT_TRUE(users->AtEnd());
}

// A record cut short is named in the problem: the user it would have been.
TEST(UserBaseProblem, NamesTheRecordCutShort) {
  struct Case {
    UserBaseKind Kind;
    const char* File;
    std::function<bool(const std::string& path)> Write;
    std::size_t Record;  // bytes of one
    std::int64_t Number;
  } cases[] = {
      {UserBaseKind::Telegard, "USER.LST", [](const std::string& path) { return WriteRecords(path, TelegardUserFile); },
       TelegardUserFile.RecordSize, Users + 1},
      {UserBaseKind::Synchronet, "user.tab",
       [](const std::string& path) { return WriteSynchronetUserList(path, Options, SynchronetLayout::UserTab); }, 1000,
       Users + 1},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string path = dir.File(c.File);
    ASSERT_TRUE(c.Write(path));
    const std::string whole = dir.Read(c.File);
    dir.Write(c.File, whole.substr(0, whole.size() - c.Record / 2));
    const std::unique_ptr<UserSource> users = OpenUserBase({c.Kind, path});
    while (!users->AtEnd()) users->Next();
    ASSERT_TRUE(users->Problem()) << c.File;
    EXPECT_EQ(users->Problem()->End, UserBaseEnd::Refused) << c.File;
    EXPECT_EQ(users->Problem()->Record, c.Number) << c.File;
    EXPECT_EQ(users->Problem()->Path, path) << c.File;
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, UserBaseEnds, ::testing::ValuesIn(Kinds),
                         [](const ::testing::TestParamInfo<Kind>& each) {
                           const std::string setting = each.param.Setting;
                           return setting == "2089" ? std::string("telegard") : setting;
                         });

}  // namespace
