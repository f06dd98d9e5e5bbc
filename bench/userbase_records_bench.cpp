// bench-userbase-records: each reader of a user base of fixed-size records
// (Telegard's two layouts, Mystic 1.10 and 1.12, WWIV) walking every user,
// no ranking, against a plain sequential read(2) of the same file in blocks
// of the same size, alternated in one run. Then the peak memory of the walk
// (ru_maxrss, each walk a fresh process) at 10,000, 100,000 and 1,000,000
// users, which must not grow with the file.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_support.h"
#include "tools/user_list_generator.h"
#include "userbase/fixed_record_source.h"
#include "userbase/mystic_format.h"
#include "userbase/telegard_format.h"
#include "userbase/user_bases.h"
#include "userbase/wwiv_format.h"

namespace {

constexpr const char* Usage =
    "Usage: bench-userbase-records [--users N] [--rounds N] [--dir DIR] [--no-memory]\n"
    "  --users N    users in each file timed (default 100000)\n"
    "  --rounds N   timed rounds of each kind, alternated (default 7)\n"
    "  --dir DIR    generate the files there instead of in a new temp directory\n"
    "  --no-memory  leave out the peak memory at 10,000 to 1,000,000 users\n"
    "               (files of up to 2.1 GB, one at a time)\n";

using Seconds = std::chrono::duration<double>;

// One row for each reader timed. Format drives the generator and the block size, while Kind picks
// the reader opened, so the two must describe the same layout.
struct Base {
  const UserFileFormat& Format;
  UserBaseKind Kind;
  const char* File;  // under data/, as the package names it
  bool MysticDat;    // Mystic's version told by mystic.dat; without it, by the records
  const char* Label;
};

// A row's position is its identity between processes: the parent passes the index to --walk-once
// and the child looks it up here. Mystic 1.12 has two rows so that the walk is measured both with
// and without mystic.dat.
const std::array<Base, 6> Bases{{
    {TelegardUserFile, UserBaseKind::Telegard, "USER.LST", false, "Telegard 2089"},
    {Telegard2UserFile, UserBaseKind::Telegard2, "USER.LST", false, "Telegard tg2"},
    {Mystic110UserFile, UserBaseKind::Mystic, "users.dat", true, "Mystic 1.10"},
    {Mystic112UserFile, UserBaseKind::Mystic, "users.dat", true, "Mystic 1.12"},
    {Mystic112UserFile, UserBaseKind::Mystic, "users.dat", false, "Mystic 1.12, no mystic.dat"},
    {WwivUserFile, UserBaseKind::Wwiv, "user.lst", false, "WWIV"},
}};

// Prints the text of errno, so call it straight after the step that failed, before another call
// can change errno.
[[noreturn]] void Fail(const std::string& what) {
  std::perror(what.c_str());
  std::exit(1);
}

// Every user handed out and looked at, none ranked.
std::int64_t WalkEveryUser(const Base& base, const std::string& path) {
  const std::unique_ptr<UserSource> users = OpenUserBase({base.Kind, path});
  if (users->Problem()) Fail(path);
  // The sum makes the loop use three values of every user, so that no read can be left out. Only
  // low bits are added, so the total stays small and never goes negative.
  std::int64_t seen = 0;
  while (!users->AtEnd()) {
    const UserEntry& user = users->Next();
    seen += user.Ranked + (user.Record.MessagesPosted & 1) + static_cast<std::int64_t>(user.Record.Name.Length() & 1);
  }
  users->Close();
  return seen;
}

// Opening and closing the base fall inside the time measured, as well as the walk itself.
double Reader(const Base& base, const std::string& path, std::int64_t& seen) {
  const auto start = std::chrono::steady_clock::now();
  seen = WalkEveryUser(base, path);
  return Seconds(std::chrono::steady_clock::now() - start).count();
}

// DIRECTORY/data/FILE, and mystic.dat beside the data folder where it is asked for.
std::string Generate(const Base& base, const std::string& directory, long users) {
  std::filesystem::create_directories(directory + "/data");
  const std::string path = directory + "/data/" + base.File;
  // A format with an unranked flag gets most of its removed users through that flag: in 100,000
  // users about 5,000 deleted and, if the format also has a deleted marker, about 1,000 purged.
  // Without the flag the purged share rises to about 5,000, and without either there are none.
  const bool flags = base.Format.Unranked.Bits != 0;
  const UserListOptions options{.Seed = 1,
                                .Users = users,
                                .PurgedPerMillion = base.Format.Deleted.Bytes.empty() ? 0u
                                                    : flags                           ? 10000u
                                                                                      : 50000u,
                                .DeletedPerMillion = flags ? 50000u : 0u,
                                .LongNamesPerMillion = 20000,
                                .ExtremesPerMillion = 1000};
  if (!WriteUserList(path, options, base.Format)) Fail(path);
  if (base.MysticDat && !WriteMysticDat(directory, base.Format, directory + "/data", users)) Fail(directory);
  return path;
}

// The walk's peak memory in a process of its own: this program again.
long PeakMemoryOfAWalk(std::size_t baseIndex, const std::string& path) {
  const pid_t child = fork();
  if (child == 0) {
    const std::string index = std::to_string(baseIndex);
    // The child looks the base up again by its index, since nothing but the arguments survives the
    // exec.
    execl("/proc/self/exe", "bench-userbase-records", "--walk-once", index.c_str(), path.c_str(),
          static_cast<char*>(nullptr));
    // Reached only when the exec fails. _exit leaves the stdio buffers copied by the fork
    // unwritten, so the parent's pending table text is not printed twice, and 127 makes the parent
    // stop.
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "bench-userbase-records: the walk of %s failed\n", path.c_str());
    std::exit(1);
  }
  // Linux gives this in kilobytes, and wait4 fills it in for this one child rather than for all
  // children so far.
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  // Tested before the options, because the loop below would answer --walk-once with the usage
  // text.
  if (argc == 4 && std::string_view(argv[1]) == "--walk-once") {
    // A child started by the benchmark inherits the environment already cleared; this covers a
    // walk started by hand.
    unsetenv("mysticbbs");
    // The sum is never negative, so a finished walk exits with 0; the comparison is there to use
    // the result. An index past the table makes at() throw, which also ends the child with a
    // failure.
    return WalkEveryUser(Bases.at(std::strtoul(argv[2], nullptr, 10)), argv[3]) >= 0 ? 0 : 1;
  }
  long users = 100000;
  long rounds = 7;
  std::string directory;
  bool memory = true;
  for (int index = 1; index < argc; ++index) {
    const std::string_view option = argv[index];
    // An option lacking its value, or with a number that does not parse, matches no branch and
    // ends with the usage text.
    const bool hasValue = index + 1 < argc;
    if (option == "--users" && hasValue && ParsePositiveNumber(argv[index + 1], users)) {
      ++index;
    } else if (option == "--rounds" && hasValue && ParsePositiveNumber(argv[index + 1], rounds)) {
      ++index;
    } else if (option == "--dir" && hasValue) {
      directory = argv[++index];
    } else if (option == "--no-memory") {
      memory = false;
    } else {
      return EndWithUsage(Usage, option);
    }
  }
  unsetenv("mysticbbs");
  // Only a directory made here is removed at the end. One given with --dir stays, though the
  // folders generated inside it are still removed.
  bool madeDirectory = false;
  if (directory.empty()) {
    directory = NewTempDirectory("valdrek-bench");
    madeDirectory = true;
  }

  std::printf("%ld users, medians of %ld rounds, each reader alternated with a plain read(2) of its file\n", users,
              rounds);
  std::printf("%-28s %12s %12s %12s %18s\n", "reader", "file MB", "plain read", "reader", "reader / plain");
  for (std::size_t index = 0; index < Bases.size(); ++index) {
    const Base& base = Bases[index];
    // A folder for each row, because several rows use the same file name and a mystic.dat left by
    // one would change what the next one tests.
    const std::string node = directory + "/timed-" + std::to_string(index);
    const std::string path = Generate(base, node, users);
    const std::size_t blockSize = UserFileReader::BlockSize(base.Format);
    PlainRead(path, blockSize);  // into the page cache, so both read from memory
    std::vector<double> plain, reader;
    std::int64_t seen = 0;
    for (long round = 0; round < rounds; ++round) {
      // Taking turns within a round lets a slow spell of the machine fall on both sides alike.
      plain.push_back(PlainRead(path, blockSize));
      reader.push_back(Reader(base, path, seen));
    }
    const double megabytes = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    // The last column compares speeds, not times: a plain read of 0.10 s against a reader of 0.20
    // s gives 0.50, the reader running at half the speed.
    std::printf("%-28s %12.1f %10.4f s %10.4f s %18.2f\n", base.Label, megabytes, Median(plain), Median(reader),
                Median(plain) / Median(reader));
    std::filesystem::remove_all(node);
  }

  if (memory) {
    std::printf("\npeak memory of the walk (ru_maxrss, MB), a process of its own for each\n");
    std::printf("%-28s %12s %12s %12s\n", "reader", "10,000", "100,000", "1,000,000");
    for (std::size_t index = 0; index < Bases.size(); ++index) {
      std::printf("%-28s", Bases[index].Label);
      for (const long size : {10000L, 100000L, 1000000L}) {
        // The same folder serves every size, so it must be removed before the next one; this also
        // keeps just one of the large files on disk at a time.
        const std::string node = directory + "/memory";
        const std::string path = Generate(Bases[index], node, size);
        std::printf(" %12.1f", static_cast<double>(PeakMemoryOfAWalk(index, path)) / 1024);
        // Shows each figure as soon as it is measured, since the line ends only after the largest
        // size.
        std::fflush(stdout);
        std::filesystem::remove_all(node);
      }
      std::printf("\n");
    }
  }
  if (madeDirectory) std::filesystem::remove_all(directory);
  return 0;
}
