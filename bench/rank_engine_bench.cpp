// bench-ranking: the ranking engine alone (walk of the user file and every
// offer, no screen output) against a plain sequential read(2) of the same
// file, alternated in one run, in either user file format. Beside them the
// same engine over a walk that copies nothing: the file mapped a window at a
// time, each window unmapped as the walk leaves it, and the whole export
// (valdrek --export, the real binary) of the same file. Prints the medians,
// each walk's share of the plain read's throughput and the peak memory.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_support.h"
#include "ranking/rank_tables.h"
#include "ranking/user_offers.h"
#include "userbase/fixed_record_formats.h"
#include "userbase/fixed_record_source.h"
#include "userbase/telegard_format.h"
#include "userbase/user_base_kind.h"

namespace {

constexpr const char* Usage =
    "Usage: bench-ranking [--format NAME] [--users N] [--rounds N] [--file PATH] [--keep] [--door PATH]\n"
    "  --format NAME  2089 (default) or tg2, the user file's layout\n"
    "  --users N    users in the generated file (default 1000000: about 2.1 GB,\n"
    "               or 0.9 GB in tg2)\n"
    "  --rounds N   timed rounds of each kind, alternated (default 5)\n"
    "  --file PATH  generate the file here instead of in a new temp directory;\n"
    "               a file of the right size already there is used as it is\n"
    "  --keep       leave the generated file in place\n"
    "  --door PATH  the door whose --export is timed (default: valdrek beside\n"
    "               this program)\n";

using Seconds = std::chrono::duration<double>;

double Engine(const std::string& path, const UserFileFormat& format, std::int32_t& users) {
  const auto start = std::chrono::steady_clock::now();
  users = RankUserFileOrExit(path, format);
  return Seconds(std::chrono::steady_clock::now() - start).count();
}

// A node directory beside the file whose Valdrek.cfg names it through a
// link (its own path may be longer than the 50 characters the line keeps).
std::string MakeExportNode(const std::string& path) {
  const std::string node = path + ".export";
  std::filesystem::create_directories(node + "/lists");
  std::error_code ignored;
  std::filesystem::remove(node + "/USER.LST", ignored);
  std::filesystem::create_symlink(std::filesystem::absolute(path), node + "/USER.LST");
  const int config = open((node + "/Valdrek.cfg").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  constexpr std::string_view text = "BENCH BBS\r\nbench\r\n1\r\nUSER.LST\r\n";
  if (config < 0 || write(config, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    std::perror(node.c_str());
    std::exit(1);
  }
  close(config);
  return node;
}

double Export(const std::string& door, const std::string& node, const UserFileFormat& format) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(node.c_str()) != 0) _exit(126);
    setenv("VALDREK_USERFILE", std::string(format.SettingName).c_str(), 1);
    execl(door.c_str(), door.c_str(), "--export", "lists", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "bench-ranking: %s --export failed\n", door.c_str());
    std::exit(1);
  }
  return Seconds(std::chrono::steady_clock::now() - start).count();
}

// The walk the door does not use: it was no faster than the copying walk
// where it was measured (page faults cost what the copy saves), and a file
// cut while mapped would need SIGBUS handled. Here to measure elsewhere.
double MappedWalk(const std::string& path, const UserFileFormat& format) {
  constexpr std::size_t Window = 1 << 20;
  const auto start = std::chrono::steady_clock::now();
  InitRankTables();
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat status {};
  if (descriptor < 0 || fstat(descriptor, &status) != 0) {
    std::perror(path.c_str());
    std::exit(1);
  }
  const auto size = static_cast<std::size_t>(status.st_size);
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  std::size_t position = format.LeadingRecords * format.RecordSize;
  // Decoded as the copying walk decodes.
  const UserEntryDecoder decode = DecoderFor(format);
  UserEntry user;
  while (position + format.RecordSize <= size) {
    const std::size_t windowStart = position / page * page;
    const std::size_t length = std::min(Window, size - windowStart);
    void* mapped = mmap(nullptr, length, PROT_READ, MAP_SHARED, descriptor, static_cast<off_t>(windowStart));
    if (mapped == MAP_FAILED) {
      std::perror("mmap");
      std::exit(1);
    }
    madvise(mapped, length, MADV_SEQUENTIAL);
    const auto* bytes = static_cast<const unsigned char*>(mapped);
    for (; position + format.RecordSize <= windowStart + length; position += format.RecordSize) {
      const unsigned char* record = bytes + (position - windowStart);
      decode(format, record, user);
      if (user.Ranked) OfferUser(user.Record);
    }
    munmap(mapped, length);
  }
  close(descriptor);
  return Seconds(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const UserFileFormat* format = &TelegardUserFile;
  long users = 1000000;
  long rounds = 5;
  std::string path;
  bool keep = false;
  std::string door = DoorBesideThisProgram();
  for (int index = 1; index < argc; ++index) {
    const std::string_view option = argv[index];
    const bool hasValue = index + 1 < argc;
    const UserFileFormat* layout = hasValue ? TelegardLayoutNamed(argv[index + 1]) : nullptr;
    if (option == "--format" && layout != nullptr) {
      format = layout;
      ++index;
    } else if (option == "--users" && hasValue && ParsePositiveNumber(argv[index + 1], users)) {
      ++index;
    } else if (option == "--rounds" && hasValue && ParsePositiveNumber(argv[index + 1], rounds)) {
      ++index;
    } else if (option == "--file" && hasValue) {
      path = argv[++index];
    } else if (option == "--door" && hasValue) {
      door = argv[++index];
    } else if (option == "--keep") {
      keep = true;
    } else {
      return EndWithUsage(Usage, option);
    }
  }

  // The engine and the export as without a history.
  ClearHistorySettings();
  if (access(door.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "bench-ranking: no door at %s (build it, or give --door)\n", door.c_str());
    return 1;
  }
  const BenchUserFile file(path, users, *format);
  path = file.Path();
  const std::uintmax_t fileSize = file.Size();
  std::error_code ignored;

  const std::size_t blockSize = UserFileReader::BlockSize(*format);
  PlainRead(path, blockSize);  // into the page cache, so both kinds read from memory
  const std::string node = MakeExportNode(path);
  std::vector<double> plain, engine, mapped, exported;
  std::int32_t walked = 0;
  for (long round = 1; round <= rounds; ++round) {
    plain.push_back(PlainRead(path, blockSize));
    engine.push_back(Engine(path, *format, walked));
    mapped.push_back(MappedWalk(path, *format));
    exported.push_back(Export(door, node, *format));
    std::printf("round %ld: plain read %.3f s, engine %.3f s, engine on the mapped walk %.3f s, export %.3f s\n", round,
                plain.back(), engine.back(), mapped.back(), exported.back());
  }

  const double megabytes = static_cast<double>(fileSize) / 1e6;
  const double plainMedian = Median(plain);
  const double engineMedian = Median(engine);
  const double peakMegabytes = PeakMegabytes();
  std::printf("file: %s, format %s (%zu-byte records), %d users, %.1f MB\n", path.c_str(),
              std::string(format->SettingName).c_str(), format->RecordSize, walked, megabytes);
  std::printf("plain read: median %.3f s, %.0f MB/s, %.0f users/s\n", plainMedian, megabytes / plainMedian,
              walked / plainMedian);
  std::printf("engine:     median %.3f s, %.0f MB/s, %.0f users/s\n", engineMedian, megabytes / engineMedian,
              walked / engineMedian);
  std::printf("engine / plain read throughput: %.2f (goal 1.0 or better)\n", plainMedian / engineMedian);
  std::printf("engine on the mapped walk: median %.3f s; its throughput / plain read: %.2f\n", Median(mapped),
              plainMedian / Median(mapped));
  const double exportMedian = Median(exported);
  std::printf("export:     median %.3f s (valdrek --export, the whole process), %.2f times the engine alone\n",
              exportMedian, exportMedian / engineMedian);
  std::printf("peak memory (ru_maxrss): %.1f MB\n", peakMegabytes);
  std::printf("top message poster: %s, %lld\n", Rankings.Lists[1].Names[1].Str().c_str(),
              static_cast<long long>(Rankings.Lists[1].Values[1]));

  std::filesystem::remove_all(node, ignored);
  file.Remove(keep);
  return 0;
}
