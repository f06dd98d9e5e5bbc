// bench-lock-wait: how long a BBS's writer waits for the door's shared lock,
// block size by block size. The door's locked read of a block (the shared
// lock, the pread(2), the unlock, as the Synchronet and WWIV readers make it)
// walks a file of records again and again while a second process plays the
// BBS: it locks one record at a time (Synchronet: an exclusive range lock of
// the record, waited for; WWIV: the file opened, flock(LOCK_EX) of the whole
// file waited for, the file closed), as often as asked, and keeps the
// longest wait. The walk's throughput as a share of a plain read of the file
// in the same blocks goes beside it. The last walk is the door's own
// (ReadOnlyFile), which lets in a WWIV access it sees open the file before
// it locks the next block.

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "userbase/read_only_file.h"

namespace {

constexpr const char* Usage =
    "Usage: bench-lock-wait [--users N] [--rounds N] [--pause-us N] [--dir PATH]\n"
    "  --users N     records of each file (default 100000: about 100 MB each)\n"
    "  --rounds N    walks of the file for each block size (default 20)\n"
    "  --pause-us N  the BBS's pause between two of its writes (default 200)\n"
    "  --dir PATH    the files there instead of in a new temp directory\n";

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

constexpr std::array<std::size_t, 5> BlockSizes{64, 128, 256, 512, 1024};

enum class LockKind { Range, WholeFile };

struct Package {
  const char* Name;
  std::size_t RecordSize;
  LockKind Lock;
  bool DoorsOwnWalk = false;  // through ReadOnlyFile, its lock policy included
};

// Synchronet's user.tab records and WWIV's user.lst records.
constexpr std::array<Package, 3> Packages{{
    {"Synchronet user.tab (range lock)", 1000, LockKind::Range},
    {"WWIV user.lst (flock)", 1024, LockKind::WholeFile},
    {"WWIV user.lst (the door's walk)", 1024, LockKind::WholeFile, true},
}};

struct flock RangeLock(short type, off_t start, off_t length) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
  return lock;
}

void Lock(int descriptor, LockKind kind, bool exclusive, bool wait, off_t start, off_t length) {
  if (kind == LockKind::WholeFile) {
    const int operation = (exclusive ? LOCK_EX : LOCK_SH) | (wait ? 0 : LOCK_NB);
    while (flock(descriptor, operation) != 0) {
      if (errno != EINTR && errno != EWOULDBLOCK) {
        std::perror("flock");
        std::exit(1);
      }
      if (errno == EWOULDBLOCK) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return;
  }
  struct flock lock = RangeLock(exclusive ? F_WRLCK : F_RDLCK, start, length);
  while (fcntl(descriptor, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) != 0) {
    if (errno != EINTR && errno != EAGAIN && errno != EACCES) {
      std::perror("fcntl");
      std::exit(1);
    }
    if (errno != EINTR) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void Unlock(int descriptor, LockKind kind, off_t start, off_t length) {
  if (kind == LockKind::WholeFile) {
    flock(descriptor, LOCK_UN);
    return;
  }
  struct flock unlock = RangeLock(F_UNLCK, start, length);
  fcntl(descriptor, F_OFD_SETLK, &unlock);
}

// What the BBS's writer saw, sent back through a pipe.
struct Waits {
  std::int64_t Writes = 0;
  std::int64_t OverOneMs = 0;
  double Longest = 0;
  double Percentile999 = 0;
};

volatile sig_atomic_t stopWriting = 0;

// The BBS: a record at a time, its lock waited for, until SIGTERM.
[[noreturn]] void Writer(const std::string& path, const Package& package, std::int64_t records,
                         std::chrono::microseconds pause, int report) {
  signal(SIGTERM, [](int) { stopWriting = 1; });
  sigset_t term;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  sigprocmask(SIG_UNBLOCK, &term, nullptr);
  // WWIV opens the file for each access and closes it after; Synchronet keeps it open.
  const bool opensEach = package.Lock == LockKind::WholeFile;
  const auto openFile = [&] {
    const int descriptor = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (descriptor < 0) _exit(1);
    return descriptor;
  };
  int descriptor = opensEach ? -1 : openFile();
  std::mt19937_64 random(7);
  std::uniform_int_distribution<std::int64_t> pick(0, records - 1);
  std::vector<double> waits;
  while (!stopWriting) {
    const auto start = static_cast<off_t>(pick(random)) * static_cast<off_t>(package.RecordSize);
    const auto length = static_cast<off_t>(package.RecordSize);
    const Clock::time_point asked = Clock::now();
    if (opensEach) descriptor = openFile();
    Lock(descriptor, package.Lock, true, true, start, length);
    waits.push_back(Seconds(Clock::now() - asked).count());
    Unlock(descriptor, package.Lock, start, length);
    if (opensEach) close(descriptor);
    std::this_thread::sleep_for(pause);
  }
  Waits result;
  result.Writes = static_cast<std::int64_t>(waits.size());
  result.OverOneMs = std::count_if(waits.begin(), waits.end(), [](double wait) { return wait > 0.001; });
  if (!waits.empty()) {
    std::sort(waits.begin(), waits.end());
    result.Longest = waits.back();
    result.Percentile999 = waits[waits.size() * 999 / 1000];
  }
  if (write(report, &result, sizeof result) != sizeof result) _exit(1);
  _exit(0);
}

struct Walk {
  double Wall = 0;
  double LongestHold = 0;  // from getting the lock to letting it go; unknown for the door's own walk
};

Walk DoorsWalk(const std::string& path, const Package& package, std::size_t blockRecords,
               std::vector<unsigned char>& buffer) {
  ReadOnlyFile file;
  if (!file.Open(path)) {
    std::perror(path.c_str());
    std::exit(1);
  }
  const std::size_t length = blockRecords * package.RecordSize;
  buffer.resize(length);
  const Clock::time_point start = Clock::now();
  for (off_t at = 0;; at += static_cast<off_t>(length)) {
    const BlockRead got = file.ReadAt(at, buffer.data(), length, BlockLock::WholeFile);
    if (got.Ended != BlockRead::End::Read) {
      std::fprintf(stderr, "bench-lock-wait: the door's walk of %s failed\n", path.c_str());
      std::exit(1);
    }
    if (got.Bytes == 0) break;
  }
  Walk walk;
  walk.Wall = Seconds(Clock::now() - start).count();
  return walk;
}

// The door's locked read of every block, front to back.
Walk LockedWalk(const std::string& path, const Package& package, std::size_t blockRecords,
                std::vector<unsigned char>& buffer) {
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) {
    std::perror(path.c_str());
    std::exit(1);
  }
  const std::size_t length = blockRecords * package.RecordSize;
  buffer.resize(length);
  Walk walk;
  const Clock::time_point start = Clock::now();
  for (off_t at = 0;; at += static_cast<off_t>(length)) {
    Lock(descriptor, package.Lock, false, false, at, static_cast<off_t>(length));
    const Clock::time_point locked = Clock::now();
    const ssize_t got = pread(descriptor, buffer.data(), length, at);
    Unlock(descriptor, package.Lock, at, static_cast<off_t>(length));
    walk.LongestHold = std::max(walk.LongestHold, Seconds(Clock::now() - locked).count());
    if (got <= 0) break;
  }
  walk.Wall = Seconds(Clock::now() - start).count();
  close(descriptor);
  return walk;
}

// The two WWIV walks share one file.
std::string PathFor(const std::string& directory, const Package& package, long records) {
  return directory + "/records-" + std::to_string(package.RecordSize) + "-" + std::to_string(records);
}

std::string FileFor(const std::string& directory, const Package& package, long records) {
  const std::string path = PathFor(directory, package, records);
  const auto size = static_cast<std::uintmax_t>(records) * package.RecordSize;
  std::error_code ignored;
  if (std::filesystem::exists(path) && std::filesystem::file_size(path, ignored) == size) return path;
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    std::perror(path.c_str());
    std::exit(1);
  }
  std::vector<unsigned char> record(package.RecordSize);
  for (long index = 0; index < records; ++index) {
    for (std::size_t byte = 0; byte < record.size(); ++byte) record[byte] = static_cast<unsigned char>(index + byte);
    std::fwrite(record.data(), 1, record.size(), file);
  }
  std::fclose(file);
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  long users = 100000;
  long rounds = 20;
  long pauseMicroseconds = 200;
  std::string directory;
  for (int index = 1; index < argc; ++index) {
    const std::string_view option = argv[index];
    const bool hasValue = index + 1 < argc;
    if (option == "--users" && hasValue && ParsePositiveNumber(argv[index + 1], users)) {
      ++index;
    } else if (option == "--rounds" && hasValue && ParsePositiveNumber(argv[index + 1], rounds)) {
      ++index;
    } else if (option == "--pause-us" && hasValue && ParsePositiveNumber(argv[index + 1], pauseMicroseconds)) {
      ++index;
    } else if (option == "--dir" && hasValue) {
      directory = argv[++index];
    } else {
      return EndWithUsage(Usage, option);
    }
  }
  std::string madeDirectory;
  if (directory.empty()) directory = madeDirectory = NewTempDirectory("valdrek-bench");

  std::printf("%ld records a file, %ld walks a block size, the BBS's pause %ld us\n", users, rounds, pauseMicroseconds);
  std::printf("%-34s %7s %10s %10s %6s %12s %12s %10s %8s\n", "file", "block", "plain", "locked", "share",
              "door's hold", "BBS longest", "BBS 99.9%", "> 1 ms");
  std::vector<unsigned char> buffer;
  for (const Package& package : Packages) {
    const std::string path = FileFor(directory, package, users);
    for (const std::size_t block : BlockSizes) {
      int report[2];
      if (pipe(report) != 0) return 1;
      // Held back until the writer has its handler: a short walk could
      // otherwise end it before it reports.
      sigset_t term, before;
      sigemptyset(&term);
      sigaddset(&term, SIGTERM);
      sigprocmask(SIG_BLOCK, &term, &before);
      const pid_t writer = fork();
      if (writer == 0) {
        close(report[0]);
        Writer(path, package, users, std::chrono::microseconds(pauseMicroseconds), report[1]);
      }
      sigprocmask(SIG_SETMASK, &before, nullptr);
      close(report[1]);
      std::vector<double> plain, locked;
      double longestHold = 0;
      PlainRead(path, block * package.RecordSize);
      for (long round = 0; round < rounds; ++round) {
        plain.push_back(PlainRead(path, block * package.RecordSize));
        const Walk walk =
            package.DoorsOwnWalk ? DoorsWalk(path, package, block, buffer) : LockedWalk(path, package, block, buffer);
        locked.push_back(walk.Wall);
        longestHold = std::max(longestHold, walk.LongestHold);
      }
      kill(writer, SIGTERM);
      Waits waits;
      if (read(report[0], &waits, sizeof waits) != sizeof waits) {
        std::fprintf(stderr, "bench-lock-wait: the BBS's writer of %s reported nothing\n", path.c_str());
        return 1;
      }
      close(report[0]);
      waitpid(writer, nullptr, 0);
      const double plainMedian = Median(plain);
      const double lockedMedian = Median(locked);
      std::printf("%-34s %7zu %8.4f s %8.4f s %6.2f %9.3f ms %9.3f ms %7.3f ms %8lld of %lld\n", package.Name, block,
                  plainMedian, lockedMedian, plainMedian / lockedMedian, longestHold * 1e3, waits.Longest * 1e3,
                  waits.Percentile999 * 1e3, static_cast<long long>(waits.OverOneMs),
                  static_cast<long long>(waits.Writes));
      std::fflush(stdout);
    }
  }
  if (!madeDirectory.empty()) {
    for (const Package& package : Packages) std::filesystem::remove(PathFor(directory, package, users));
  }
  if (!madeDirectory.empty()) std::filesystem::remove(madeDirectory);
  return 0;
}
