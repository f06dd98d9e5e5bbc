// bench-userbase-enigma: the ENiGMA source alone (the walk over user.sqlite3
// with every user handed out, no ranking) against the sqlite3 command-line
// tool's plain JOIN of the same values, read-only, on the same database,
// alternated in one run; then the source's peak memory at several sizes, each walk in a
// process of its own.

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/bench_support.h"
#include "tools/enigma_user_base_writer.h"
#include "userbase/enigma_records.h"
#include "userbase/enigma_source.h"
#include "userbase/user_bases.h"

namespace {

constexpr const char* Usage =
    "Usage: bench-userbase-enigma [--users N] [--rounds N] [--memory N]... [--dir PATH] [--keep]\n"
    "                             [--sqlite3 PATH]\n"
    "  --users N    users of the database both read (default 100000: about 260 MB)\n"
    "  --rounds N   timed rounds of each, alternated (default 9)\n"
    "  --memory N   a database of N users for the peak memory of one walk, in a\n"
    "               process of its own; again for more sizes (default 10000,\n"
    "               100000 and 1000000: about 2.6 GB)\n"
    "  --dir PATH   the databases there instead of in a new temp directory; one\n"
    "               already there is used as it is\n"
    "  --keep       leave the databases in place\n"
    "  --sqlite3 PATH  the command-line tool (default sqlite3)\n";

using Seconds = std::chrono::duration<double>;

struct Walked {
  std::int32_t Users = 0;
  std::int64_t Check = 0;  // every value read, so that no read can be left out
};

Walked WalkOrExit(const std::string& path) {
  const std::unique_ptr<UserSource> users = OpenUserBase({UserBaseKind::Enigma, path});
  if (users->Problem()) {
    std::perror(path.c_str());
    std::exit(1);
  }
  Walked walked;
  do {
    walked.Check = 0;
    while (!users->AtEnd()) {
      const UserEntry& entry = users->Next();
      const UserRecord& user = entry.Record;
      walked.Check += user.MessagesPosted + user.PrivateMailPosted + user.Uploads + user.Downloads + user.UploadK +
                      user.DownloadK + user.MinutesOnline + user.Calls + static_cast<std::int64_t>(user.Name.Length()) +
                      entry.Since + (entry.Ranked ? 1 : 0);
    }
  } while (users->BeganAgain());
  walked.Users = users->UsersRead();
  users->Close();
  return walked;
}

// Wall-clock time, and the processor's (user and system) that the read took.
struct Timing {
  double Wall = 0;
  double Processor = 0;
};

Timing TimedWalk(const std::string& path, Walked& walked) {
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  const auto start = std::chrono::steady_clock::now();
  walked = WalkOrExit(path);
  const double wall = Seconds(std::chrono::steady_clock::now() - start).count();
  getrusage(RUSAGE_SELF, &after);
  return {wall, ProcessorSeconds(after) - ProcessorSeconds(before)};
}

// The yardstick: a plain JOIN of the users and the properties ranked, in
// whatever order SQLite finds cheapest.
std::string JoinQuery() {
  std::string query =
      "SELECT u.id, u.user_name, p.prop_name, p.prop_value FROM user u JOIN user_property p ON p.user_id = u.id "
      "WHERE p.prop_name IN (";
  for (const std::string_view name : EnigmaPropertyNames) {
    if (name != EnigmaPropertyNames.front()) query += ", ";
    query += '\'' + std::string(name) + '\'';
  }
  return query + ");";
}

// sqlite3 -readonly 'file:PATH?mode=ro' 'the JOIN' > /dev/null
Timing TimedCommandLine(const std::string& tool, const std::string& path) {
  const std::string uri = "file:" + path + "?mode=ro";
  const std::string queries = JoinQuery();
  std::fflush(stdout);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    if (freopen("/dev/null", "w", stdout) == nullptr) _exit(126);
    execlp(tool.c_str(), tool.c_str(), "-readonly", uri.c_str(), queries.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  const double wall = Seconds(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "bench-userbase-enigma: %s on %s failed\n", tool.c_str(), path.c_str());
    std::exit(1);
  }
  return {wall, ProcessorSeconds(usage)};
}

double MedianOf(const std::vector<Timing>& timings, double Timing::*part) {
  std::vector<double> values;
  for (const Timing& timing : timings) values.push_back(timing.*part);
  return Median(values);
}

// The walk in a new process of this program, for its own peak memory. The
// peak counts what the process held before its exec as well, which is why
// this process stays small: the databases are generated in processes of
// their own.
long PeakKilobytesOfWalk(const std::string& path) {
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    execl("/proc/self/exe", "bench-userbase-enigma", "--walk", path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "bench-userbase-enigma: the walk of %s failed\n", path.c_str());
    std::exit(1);
  }
  return usage.ru_maxrss;
}

// Realistic shares of every kind of user, in the write-ahead log's mode.
int Generate(const std::string& path, long users) {
  EnigmaBaseOptions options;
  options.Users = {
      .Seed = 1, .Users = users, .PurgedPerMillion = 20000, .LongNamesPerMillion = 20000, .ExtremesPerMillion = 1000};
  options.Utf8NamesPerMillion = 50000;
  options.DecimalTextPerMillion = 10000;
  const std::string error = WriteEnigmaUserBase(path, options);
  if (error.empty()) return 0;
  std::fprintf(stderr, "bench-userbase-enigma: %s: %s\n", path.c_str(), error.c_str());
  return 1;
}

// The database of so many users in the directory, made unless it is there.
std::string Database(const std::string& directory, long users, bool& made) {
  const std::string path = directory + "/user-" + std::to_string(users) + ".sqlite3";
  if (std::filesystem::exists(path)) return path;
  std::printf("generating %ld users into %s ...\n", users, path.c_str());
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) _exit(Generate(path, users));
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::exit(1);
  made = true;
  return path;
}

void Remove(const std::string& path) {
  std::error_code ignored;
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix, ignored);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "--walk") {
    WalkOrExit(argv[2]);
    return 0;
  }
  long users = 100000;
  long rounds = 9;
  std::vector<long> memorySizes;
  std::string directory;
  std::string commandLine = "sqlite3";
  bool keep = false;
  for (int index = 1; index < argc; ++index) {
    const std::string_view option = argv[index];
    const bool hasValue = index + 1 < argc;
    long number = 0;
    if (option == "--users" && hasValue && ParsePositiveNumber(argv[index + 1], users)) {
      ++index;
    } else if (option == "--rounds" && hasValue && ParsePositiveNumber(argv[index + 1], rounds)) {
      ++index;
    } else if (option == "--memory" && hasValue && ParsePositiveNumber(argv[index + 1], number)) {
      memorySizes.push_back(number);
      ++index;
    } else if (option == "--dir" && hasValue) {
      directory = argv[++index];
    } else if (option == "--sqlite3" && hasValue) {
      commandLine = argv[++index];
    } else if (option == "--keep") {
      keep = true;
    } else {
      return EndWithUsage(Usage, option);
    }
  }
  if (memorySizes.empty()) memorySizes = {10000, 100000, 1000000};

  std::string madeDirectory;
  if (directory.empty()) directory = madeDirectory = NewTempDirectory("valdrek-bench");
  std::vector<std::string> made;
  const auto database = [&](long size) {
    bool generated = false;
    const std::string path = Database(directory, size, generated);
    if (generated) made.push_back(path);
    return path;
  };

  // The tool's read-only open makes the -wal and -shm that a running ENiGMA
  // keeps: its first run, unmeasured, leaves them, so that both read the
  // database the same way, and from the page cache.
  const std::string path = database(users);
  TimedCommandLine(commandLine, path);
  Walked walked;
  TimedWalk(path, walked);
  std::vector<Timing> source, tool;
  for (long round = 1; round <= rounds; ++round) {
    source.push_back(TimedWalk(path, walked));
    tool.push_back(TimedCommandLine(commandLine, path));
    std::printf("round %ld: source %.3f s (processor %.3f s), sqlite3 %.3f s (processor %.3f s)\n", round,
                source.back().Wall, source.back().Processor, tool.back().Wall, tool.back().Processor);
  }
  struct stat status {};
  stat(path.c_str(), &status);
  std::printf("database: %s, %d users walked, %.1f MB\n", path.c_str(), walked.Users,
              static_cast<double>(status.st_size) / 1e6);
  for (const auto& [what, part] :
       {std::pair{"wall-clock", &Timing::Wall}, std::pair{"processor", &Timing::Processor}}) {
    const double sourceMedian = MedianOf(source, part);
    const double toolMedian = MedianOf(tool, part);
    std::printf(
        "%s time, medians: source %.3f s (%.0f users/s), sqlite3 %.3f s; sqlite3 / source: %.2f (goal: "
        "1 or above, the source no slower than the JOIN)\n",
        what, sourceMedian, walked.Users / sourceMedian, toolMedian, toolMedian / sourceMedian);
  }

  for (const long size : memorySizes) {
    const std::string sized = database(size);
    TimedCommandLine(commandLine, sized);  // the same state as above: -wal and -shm beside it
    std::printf("peak memory of one walk, %ld users: %.1f MB\n", size,
                static_cast<double>(PeakKilobytesOfWalk(sized)) / 1024);
  }

  if (!keep) {
    for (const std::string& file : made) Remove(file);
    if (!madeDirectory.empty()) std::filesystem::remove(madeDirectory);
  } else {
    std::printf("kept the databases in %s\n", directory.c_str());
  }
  return 0;
}
