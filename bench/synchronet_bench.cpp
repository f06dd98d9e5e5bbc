// bench-userbase-synchronet: the Synchronet source alone (every user of a
// generated user.tab or user.dat read, locked block by block as beside a
// running BBS, no ranking) against a plain read(2) of the same file in
// blocks of the same size, the two alternated in one run. Prints each
// round, the medians and the reader's throughput as a share of the plain
// read's. With --memory, the peak memory (ru_maxrss) of a walk over 10,000,
// 100,000 and 1,000,000 users, each in a process of its own.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_support.h"
#include "tools/synchronet_user_list.h"
#include "userbase/synchronet_source.h"

namespace {

constexpr const char* Usage =
    "Usage: bench-userbase-synchronet [--dat] [--users N] [--rounds N] [--dir DIR] [--keep] [--memory]\n"
    "  --dat        user.dat of 3.19 instead of user.tab\n"
    "  --users N    users in the generated file (default 100000)\n"
    "  --rounds N   timed rounds of each kind, alternated (default 9)\n"
    "  --dir DIR    generate the files here instead of in a new temp directory;\n"
    "               a file of the right size already there is used as it is\n"
    "               and never removed\n"
    "  --keep       leave the generated files in place\n"
    "  --memory     also the peak memory of a walk over 10,000, 100,000 and\n"
    "               1,000,000 users (files of about 1 GB at the last)\n";

using Seconds = std::chrono::duration<double>;

std::size_t RecordSizeOf(SynchronetLayout layout) {
  return layout == SynchronetLayout::UserTab ? UserTabRecordSize : UserDatRecordSize;
}

// The reader's block: its records and the byte after them.
std::size_t BlockOf(SynchronetLayout layout) { return SynchronetUserBase::RecordsPerBlock * RecordSizeOf(layout) + 1; }

// Every user read; the sum keeps the reading from being left out.
std::int64_t WalkAll(const std::string& path, std::int32_t& users) {
  SynchronetUserBase source;
  if (!source.Open(path)) {
    std::perror(path.c_str());
    std::exit(1);
  }
  std::int64_t sum = 0;
  while (!source.AtEnd()) {
    const UserEntry& user = source.Next();
    sum += user.Record.Calls + user.Record.UploadK + user.Record.Name.Length() + (user.Ranked ? 1 : 0);
  }
  users = source.UsersRead();
  source.Close();
  return sum;
}

double Reader(const std::string& path, std::int32_t& users, std::int64_t& sum) {
  const auto start = std::chrono::steady_clock::now();
  sum = WalkAll(path, users);
  return Seconds(std::chrono::steady_clock::now() - start).count();
}

// The file of so many users in the directory, generated unless one of the
// right size is there; a generated one is added to `made`.
std::string FileFor(const std::string& directory, SynchronetLayout layout, long users, std::vector<std::string>& made) {
  const std::string path =
      directory + '/' + std::to_string(users) + (layout == SynchronetLayout::UserTab ? "-user.tab" : "-user.dat");
  const auto size = static_cast<std::uintmax_t>(users + 1) * RecordSizeOf(layout);
  std::error_code ignored;
  if (std::filesystem::exists(path) && std::filesystem::file_size(path, ignored) == size) return path;
  std::printf("generating %ld users into %s ...\n", users, path.c_str());
  std::fflush(stdout);
  const UserListOptions options{.Seed = 1,
                                .Users = users,
                                .PurgedPerMillion = 0,
                                .DeletedPerMillion = 50000,
                                .LongNamesPerMillion = 20000,
                                .ExtremesPerMillion = 1000};
  if (!WriteSynchronetUserList(path, options, layout)) {
    std::perror(path.c_str());
    std::exit(1);
  }
  made.push_back(path);
  return path;
}

// The peak memory of a walk in a process of its own, this program run again.
double WalkPeakMegabytes(const std::string& path) {
  const pid_t child = fork();
  if (child == 0) {
    execl("/proc/self/exe", "bench-userbase-synchronet", "--walk-only", path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "bench-userbase-synchronet: the walk of %s failed\n", path.c_str());
    std::exit(1);
  }
  return static_cast<double>(usage.ru_maxrss) / 1024;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "--walk-only") {
    std::int32_t users = 0;
    WalkAll(argv[2], users);
    return 0;
  }
  SynchronetLayout layout = SynchronetLayout::UserTab;
  long users = 100000;
  long rounds = 9;
  std::string directory;
  bool keep = false;
  bool memory = false;
  for (int index = 1; index < argc; ++index) {
    const std::string_view option = argv[index];
    const bool hasValue = index + 1 < argc;
    if (option == "--dat") {
      layout = SynchronetLayout::UserDat;
    } else if (option == "--users" && hasValue && ParsePositiveNumber(argv[index + 1], users)) {
      ++index;
    } else if (option == "--rounds" && hasValue && ParsePositiveNumber(argv[index + 1], rounds)) {
      ++index;
    } else if (option == "--dir" && hasValue) {
      directory = argv[++index];
    } else if (option == "--keep") {
      keep = true;
    } else if (option == "--memory") {
      memory = true;
    } else {
      return EndWithUsage(Usage, option);
    }
  }
  const bool madeDirectory = directory.empty();
  if (madeDirectory) directory = NewTempDirectory("valdrek-bench");
  std::vector<std::string> made;

  const std::string path = FileFor(directory, layout, users, made);
  const std::size_t block = BlockOf(layout);
  PlainRead(path, block);  // into the page cache, so that both read from memory
  std::vector<double> plain, reader, shares;
  std::int32_t walked = 0;
  std::int64_t sum = 0;
  for (long round = 1; round <= rounds; ++round) {
    plain.push_back(PlainRead(path, block));
    reader.push_back(Reader(path, walked, sum));
    shares.push_back(plain.back() / reader.back());
    std::printf("round %ld: plain read %.4f s, reader %.4f s, share %.2f\n", round, plain.back(), reader.back(),
                shares.back());
  }
  const auto bytes = static_cast<double>(users + 1) * static_cast<double>(RecordSizeOf(layout));
  const double megabytes = bytes / 1e6;
  std::printf("file: %s, %d users, %.1f MB, blocks of %zu bytes\n", path.c_str(), walked, megabytes, block);
  std::printf("plain read: median %.4f s, %.0f MB/s\n", Median(plain), megabytes / Median(plain));
  std::printf("reader:     median %.4f s, %.0f MB/s, %.0f users/s (check sum %lld)\n", Median(reader),
              megabytes / Median(reader), walked / Median(reader), static_cast<long long>(sum));
  std::printf("reader / plain read throughput: median of the rounds' shares %.2f (goal 0.9 or better)\n",
              Median(shares));

  if (memory) {
    for (const long size : {10000L, 100000L, 1000000L}) {
      const std::string file = FileFor(directory, layout, size, made);
      std::printf("peak memory of a walk over %ld users: %.1f MB\n", size, WalkPeakMegabytes(file));
    }
  }

  std::error_code ignored;
  if (keep) {
    for (const std::string& file : made) std::printf("kept %s\n", file.c_str());
  } else {
    // Only what this run generated: a file that was there stays.
    for (const std::string& file : made) std::filesystem::remove(file, ignored);
    if (madeDirectory) std::filesystem::remove(directory, ignored);
  }
  return 0;
}
