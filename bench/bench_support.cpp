/*
 * Gives the benchmark programs their measurements, their input files and a peer for the door's
 * line. Set-up failures, such as a file that cannot be opened, are printed and end the process
 * with status 1, so callers get no error to check. BenchUserFile makes or reuses its file when
 * constructed and leaves removal to an explicit Remove, while DrainingCaller stops its thread in
 * its destructor at the latest.
 */
#include "bench/bench_support.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

#include "platform/aligned_bytes.h"
#include "ranking/ranking_pass.h"
#include "tools/user_list_generator.h"
#include "userbase/fixed_record_formats.h"

// Sorts its own copy; values must not be empty. An even count takes the mean of the middle two: 1,
// 2, 3, 4 give 2.5.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double PlainRead(const std::string& path, std::size_t blockSize) {
  static AlignedBytes buffer;
  // Kept between calls and never shrunk; sized before the clock starts, so that allocating is not
  // timed.
  buffer.resize(std::max(buffer.size(), blockSize));
  const auto start = std::chrono::steady_clock::now();
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) {
    std::perror(path.c_str());
    std::exit(1);
  }
  posix_fadvise(descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
  while (read(descriptor, buffer.data(), blockSize) > 0) {
  }
  close(descriptor);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Linux gives ru_maxrss in kilobytes.
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

double ProcessorSeconds(const rusage& usage) {
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

std::string NewTempDirectory(std::string_view stem) {
  // mkdtemp overwrites the six X in place, so the pattern becomes the name returned.
  std::string pattern = (std::filesystem::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::exit(1);
  }
  return pattern;
}

int EndWithUsage(const char* usage, std::string_view option) {
  const bool asked = option == "--help";
  std::fputs(usage, asked ? stdout : stderr);
  return asked ? 0 : 2;
}

bool ParsePositiveNumber(const char* text, long& value) {
  char* end = nullptr;
  // Text such as "12x" or an empty one is refused, but value is overwritten even then.
  value = std::strtol(text, &end, 10);
  return end != text && *end == '\0' && value > 0;
}

const UserFileFormat* TelegardLayoutNamed(const char* name) {
  const UserFileFormat* format = UserFileFormatNamed(name);
  return format != nullptr && format->Package.empty() ? format : nullptr;
}

void ClearHistorySettings() {
  for (const char* name : {"VALDREK_HISTORY", "VALDREK_EXCLUDE", "VALDREK_RANK_SYSOP"}) unsetenv(name);
}

std::int32_t RankUserFileOrExit(const std::string& path, const UserFileFormat& format, const HistorySettings& history) {
  // Only the setting name tells the engine the layout, so it must be one that UserBaseKindNamed
  // knows.
  const UserBaseWalk walk = RankUserBase({*UserBaseKindNamed(format.SettingName), path}, history);
  if (!walk.Walked) {
    const UserBaseProblem& problem = *walk.Problem;
    std::fprintf(stderr, "%s: %s\n", path.c_str(),
                 problem.What.empty() ? std::strerror(problem.Error) : problem.What.c_str());
    std::exit(1);
  }
  return *walk.Walked;
}

BenchUserFile::BenchUserFile(std::string path, long users, const UserFileFormat& format) : path_(std::move(path)) {
  if (path_.empty()) {
    madeDirectory_ = NewTempDirectory("valdrek-bench");
    path_ = madeDirectory_ + "/USER.LST";
  }
  size_ = static_cast<std::uintmax_t>(users + 2) * format.RecordSize;
  std::error_code ignored;
  // Only the size decides on reuse. made_ stays false here, so Remove leaves a file it found.
  if (std::filesystem::exists(path_) && std::filesystem::file_size(path_, ignored) == size_) return;
  std::printf("generating %ld users into %s ...\n", users, path_.c_str());
  std::fflush(stdout);
  // Deleted users as each format marks most of them: by the flag where it has one.
  const bool flags = format.Unranked.Bits != 0;
  // Shares per million: a format with a flag gets 1 % purged and 5 % deleted users, one without
  // gets 5 % purged and none deleted.
  const UserListOptions options{.Seed = 1,
                                .Users = users,
                                .PurgedPerMillion = flags ? 10000u : 50000u,
                                .DeletedPerMillion = flags ? 50000u : 0u,
                                .LongNamesPerMillion = 20000,
                                .ExtremesPerMillion = 1000};
  if (!WriteUserList(path_, options, format)) {
    std::perror(path_.c_str());
    std::exit(1);
  }
  made_ = true;
}

void BenchUserFile::Remove(bool keep) const {
  std::error_code ignored;
  if (keep) {
    std::printf("kept %s\n", path_.c_str());
    return;
  }
  // The file goes first, as remove takes a directory only when it is empty.
  if (made_) std::filesystem::remove(path_, ignored);
  if (!madeDirectory_.empty()) std::filesystem::remove(madeDirectory_, ignored);
}

std::string DoorBesideThisProgram() {
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string("valdrek") : (self.parent_path() / "valdrek").string();
}

DrainingCaller::DrainingCaller() {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    std::perror("socketpair");
    std::exit(1);
  }
  doorEnd_ = ends[0];
  callerEnd_ = ends[1];
  // Started last, since the thread reads callerEnd_ at once. Its loop ends when read returns 0,
  // after Finish has shut the sending side, or on an error.
  reader_ = std::thread([this] {
    char buffer[65536];
    for (ssize_t got; (got = read(callerEnd_, buffer, sizeof buffer)) > 0;) received_ += got;
  });
}

DrainingCaller::~DrainingCaller() {
  // The thread must be joined before callerEnd_ is closed under it, and destroying a joinable
  // std::thread would end the program.
  Finish();
  close(doorEnd_);
  close(callerEnd_);
}

void DrainingCaller::Finish() {
  if (!reader_.joinable()) return;
  // Bytes already sent still reach the reader before the end; doorEnd_ stays open until the
  // destructor.
  shutdown(doorEnd_, SHUT_WR);
  reader_.join();
}
