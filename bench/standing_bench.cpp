// bench-standing: the ranking pass with a caller's standing counted in it
// against the same pass without, on one generated USER.LST, alternated in
// rounds; each pass in a process of its own, so that its peak memory is its
// own. The caller is the first ranked user, the one in the middle and the
// last, by number (as DOOR32.SYS and DOOR.SYS name them) and by a name no
// other user has (as DORINFOn.DEF names them).

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bench/bench_support.h"
#include "platform/ascii_case.h"
#include "ranking/ranking_pass.h"
#include "ranking/standing.h"
#include "userbase/fixed_record_formats.h"
#include "userbase/telegard_format.h"
#include "userbase/user_base_kind.h"
#include "userbase/user_bases.h"

namespace {

constexpr const char* Usage =
    "Usage: bench-standing [--format NAME] [--users N] [--rounds N] [--file PATH] [--keep]\n"
    "  --format NAME  2089 (default) or tg2, the user file's layout\n"
    "  --users N    users in the generated file (default 1000000)\n"
    "  --rounds N   timed rounds, each kind of pass once a round (default 5)\n"
    "  --file PATH  generate the file here instead of in a new temp directory;\n"
    "               a file of the right size already there is used as it is\n"
    "  --keep       leave the generated file in place\n";

struct Variant {
  std::string Label;
  std::optional<CallerIdentity> Caller;  // none: the pass without a standing
};

struct Measured {
  double Seconds = 0;
  long PeakKilobytes = 0;
};

// One pass in a child process: its time through a pipe, its peak memory from wait4.
Measured RunPass(const UserBaseChoice& choice, const Variant& variant) {
  int times[2];
  if (pipe(times) != 0) {
    std::perror("pipe");
    std::exit(1);
  }
  const pid_t child = fork();
  if (child == 0) {
    close(times[0]);
    const auto start = std::chrono::steady_clock::now();
    std::optional<StandingPass> standing;
    if (variant.Caller) standing.emplace(*variant.Caller, false);
    const bool ranked = RankUserBase(choice, {}, standing ? &*standing : nullptr).Walked.has_value();
    const bool found = !standing || !standing->Finish(false).Reason;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const bool written = write(times[1], &seconds, sizeof seconds) == static_cast<ssize_t>(sizeof seconds);
    _exit(ranked && found && written ? 0 : 1);
  }
  close(times[1]);
  Measured measured;
  const bool read =
      ::read(times[0], &measured.Seconds, sizeof measured.Seconds) == static_cast<ssize_t>(sizeof measured.Seconds);
  close(times[0]);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "bench-standing: the pass of \"%s\" failed (no such caller ranked?)\n", variant.Label.c_str());
    std::exit(1);
  }
  measured.PeakKilobytes = usage.ru_maxrss;
  return measured;
}

CallerIdentity ByNumber(std::int32_t number) {
  CallerIdentity caller;
  caller.Number = number;
  caller.NumberChecked = false;
  return caller;
}

// The first, middle and last ranked users of the file, by number and by name.
std::vector<Variant> Variants(const UserBaseChoice& choice) {
  std::vector<std::pair<std::int32_t, std::string>> ranked;
  std::unordered_map<std::string, int> names;
  const std::unique_ptr<UserSource> users = OpenUserBase(choice);
  if (!users) {
    std::perror(choice.Path.c_str());
    std::exit(1);
  }
  while (!users->AtEnd()) {
    const UserEntry& user = users->Next();
    if (!user.Ranked) continue;
    std::string name = user.Record.Name.Str();
    for (char& character : name) character = AsciiCapital(character);
    ++names[name];
    ranked.emplace_back(user.UserNumber, std::move(name));
  }
  users->Close();
  // A name no other ranked user has, from `at` on (or back, from the end).
  const auto unique = [&](std::size_t at, int step) {
    while (names[ranked[at].second] != 1 || ranked[at].second.find("  ") != std::string::npos) {
      at = static_cast<std::size_t>(static_cast<long>(at) + step);
    }
    CallerIdentity caller;
    caller.Name = ranked[at].second;
    return caller;
  };
  return {{"without a standing", std::nullopt},
          {"caller first, by number", ByNumber(ranked.front().first)},
          {"caller in the middle, by number", ByNumber(ranked[ranked.size() / 2].first)},
          {"caller last, by number", ByNumber(ranked.back().first)},
          {"caller first, by name", unique(0, 1)},
          {"caller in the middle, by name", unique(ranked.size() / 2, 1)},
          {"caller last, by name", unique(ranked.size() - 1, -1)}};
}

}  // namespace

int main(int argc, char** argv) {
  const UserFileFormat* format = &TelegardUserFile;
  long users = 1000000;
  long rounds = 5;
  std::string path;
  bool keep = false;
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
    } else if (option == "--keep") {
      keep = true;
    } else {
      return EndWithUsage(Usage, option);
    }
  }
  ClearHistorySettings();
  const BenchUserFile file(path, users, *format);
  const UserBaseChoice choice{*UserBaseKindNamed(format->SettingName), file.Path()};
  const std::vector<Variant> variants = Variants(choice);  // also the warm-up that caches the file
  std::vector<std::vector<double>> seconds(variants.size());
  std::vector<long> peaks(variants.size(), 0);
  for (long round = 1; round <= rounds; ++round) {
    std::printf("round %ld:", round);
    for (std::size_t index = 0; index < variants.size(); ++index) {
      const Measured measured = RunPass(choice, variants[index]);
      seconds[index].push_back(measured.Seconds);
      peaks[index] = std::max(peaks[index], measured.PeakKilobytes);
      std::printf(" %.3f", measured.Seconds);
    }
    std::printf("\n");
  }
  const double without = Median(seconds[0]);
  std::printf("\n%-34s %9s %9s %11s\n", "pass", "median", "/without", "peak memory");
  for (std::size_t index = 0; index < variants.size(); ++index) {
    const double median = Median(seconds[index]);
    std::printf("%-34s %8.3fs %9.3f %8.1f MB\n", variants[index].Label.c_str(), median, median / without,
                static_cast<double>(peaks[index]) / 1024.0);
  }
  file.Remove(keep);
  return 0;
}
