// bench-history: the history's size over a year and its cost on a big board.
//   Size: a year of daily snapshots of a board of 100,000 users, 5 % of them
//   (drawn afresh each day) active on each day, through the history's own
//   pass; the file's size after the year against the goal of 50 MB.
//   Cost: a Telegard file of 1,000,000 users ranked alone (RankUserBase, no
//   history) and ranked with the history: the first snapshot (a row for
//   every user), then, after a month of daily ones that fill the history,
//   the daily snapshots (5 % of the users changed in the file between two
//   days) and a call's reading on a day whose snapshot is taken,
//   alternated with the pass alone in one run; each as a ratio to the pass
//   alone (goal: a snapshot within 3 times the pass alone), in wall-clock
//   time and in processor time.

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/ranked_lists_page.h"
#include "app/ranking_time.h"
#include "bench/bench_support.h"
#include "history/history_settings.h"
#include "history/history_store.h"
#include "history/periods.h"
#include "platform/clock.h"
#include "ranking/list_set.h"
#include "ranking/period_lists.h"
#include "tools/user_list_generator.h"
#include "userbase/fixed_record_format.h"
#include "userbase/fixed_record_formats.h"
#include "userbase/telegard_format.h"

namespace {

constexpr const char* Usage =
    "Usage: bench-history [--year-users N] [--days N] [--users N] [--format NAME] [--rounds N]\n"
    "                     [--days-before N] [--active N] [--file PATH] [--keep] [--dir DIR]\n"
    "                     [--skip-year] [--skip-board]\n"
    "  --year-users N  users of the year's board (default 100000)\n"
    "  --days N        days of the year's snapshots (default 365)\n"
    "  --users N       users of the big board's file (default 1000000: about 2.1 GB,\n"
    "                  or 0.9 GB in tg2)\n"
    "  --format NAME   2089 (default) or tg2, the big board's layout\n"
    "  --rounds N      daily snapshots of the big board, each beside a pass alone\n"
    "                  (default 5)\n"
    "  --days-before N daily snapshots of the big board before the rounds, so that\n"
    "                  they find a full history (default 30, the longest period)\n"
    "  --active N      the percentage of the users active on each day (default 5)\n"
    "  --file PATH     the big board's file: generated there when it has not the\n"
    "                  right size, else used as it is (its counts are changed)\n"
    "  --keep          leave the generated file in place\n"
    "  --dir DIR       where the histories and a generated file go (default: a new\n"
    "                  temp directory)\n";

using Seconds = std::chrono::duration<double>;

// The BBS's calendar as the benchmark turns it, a day at a time.
class BenchClock final : public Clock {
 public:
  // The time of day stands still; only the date moves, and only through SetDay.
  TimeOfDay Time() const override { return {4, 15, 0, 0}; }
  CalendarDate Date() const override { return DateOfDay(day_); }
  void SetDay(std::int32_t day) { day_ = day; }

 private:
  std::int32_t day_ = DayNumber({2026, 1, 1});
};

// One clock for the whole process: main installs it, and Year and Board turn its day before the
// pass that is to take a new snapshot.
BenchClock benchClock;

template <typename Work>
double Timed(Work work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return Seconds(std::chrono::steady_clock::now() - start).count();
}

// The clock's reading covers all threads of the process since its start, so only the difference
// between two readings says anything.
double ProcessorSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The wall clock's time and the processor's (user and system), which a
// machine shared with other work disturbs less.
struct Took {
  double Wall = 0;
  double Processor = 0;
};

template <typename Work>
Took TimedBoth(Work work) {
  // Read before the wall clock starts and again after it has stopped, so the processor's span
  // encloses the wall clock's by a few instructions.
  const double processor = ProcessorSeconds();
  const double wall = Timed(work);
  return {wall, ProcessorSeconds() - processor};
}

struct Medians {
  double Wall;
  double Processor;
};

// The two medians are taken apart and may come from different runs. Wall and processor times of
// (1.0, 0.9), (1.2, 0.8) and (1.1, 0.7) give 1.1 from the third run and 0.8 from the second. At
// least one run is needed.
Medians MediansOf(const std::vector<Took>& times) {
  std::vector<double> wall;
  std::vector<double> processor;
  for (const Took& took : times) {
    wall.push_back(took.Wall);
    processor.push_back(took.Processor);
  }
  return {Median(wall), Median(processor)};
}

// Decimal megabytes, the unit of the 50 MB goal: 52,428,800 bytes count as 52.4.
double Megabytes(std::uintmax_t bytes) { return static_cast<double>(bytes) / 1e6; }

std::uintmax_t HistorySize(const std::string& path) {
  std::error_code ignored;
  std::uintmax_t size = 0;
  // SQLite keeps recent writes in the -wal file and its index in the -shm file, so the database
  // file alone could show too little. A file that is not there sets the error and is skipped; the
  // size returned with an error is a huge number that must not be added.
  for (const char* suffix : {"", "-wal", "-shm"}) {
    const std::uintmax_t part = std::filesystem::file_size(path + suffix, ignored);
    if (!ignored) size += part;
  }
  return size;
}

// A day of a user who calls: what a call or a few of them add.
void Call(UserRecord& user, SplitMix64& random) {
  const auto below = [&](std::uint64_t bound) { return static_cast<std::int64_t>(random.Below(bound)); };
  // Chances are in parts per million: 200000 is one user in five with uploads that day, 400000 two
  // in five with downloads.
  const std::int64_t uploads = random.Chance(200000) ? 1 + below(3) : 0;
  const std::int64_t downloads = random.Chance(400000) ? 1 + below(6) : 0;
  user.Calls += 1 + below(3);
  user.MinutesOnline += 5 + below(116);
  user.MessagesPosted += below(11);
  user.PrivateMailPosted += below(4);
  user.Uploads += uploads;
  user.Downloads += downloads;
  // Multiplied by the number of files, so a day without uploads adds no K either. One size is
  // drawn for all the files of the day.
  user.UploadK += uploads * (10 + below(2000));
  user.DownloadK += downloads * (10 + below(2000));
}

void FailWith(const HistoryPass& history) {
  std::fprintf(stderr, "bench-history: %s\n", history.Problem().c_str());
  std::exit(1);
}

void Year(const std::string& directory, long users, long days, std::uint32_t activePerMillion) {
  const std::string path = directory + "/year.db";
  std::error_code ignored;
  // A history left by an earlier run would already hold these days, so the year has to start
  // without one.
  std::filesystem::remove(path, ignored);
  std::printf("a year's history: %ld users, %ld daily snapshots, %.1f %% active each day ...\n", users, days,
              activePerMillion / 1e4);
  std::fflush(stdout);
  // The board lives in memory and is handed to the history directly. No user file is read or
  // ranked, so the times below are the history's alone.
  std::vector<UserEntry> board(static_cast<std::size_t>(users));
  UserListGenerator generator({.Seed = 7, .Users = users, .PurgedPerMillion = 0});
  for (std::size_t index = 0; index < board.size(); ++index) {
    const GeneratedUser user = generator.NextUser();
    // Numbers run from 2: index 0 is user 2, and the last of 100,000 users is 100,001. They stay
    // the same all year, so each day's counts are followed under the same user.
    board[index].UserNumber = static_cast<std::int32_t>(index + 2);
    board[index].Record = user.Counts;
  }
  // A fixed seed, so that each run with the same options draws the same active users and the sizes
  // can be compared between runs.
  SplitMix64 random(11);
  std::vector<double> times;
  std::int64_t rows = 0;
  const std::int32_t first = DayNumber({2026, 1, 1});
  for (std::int32_t day = first; day < first + days; ++day) {
    // The first day stores the board as generated; changes start with the second.
    if (day > first) {
      for (UserEntry& user : board) {
        if (random.Chance(activePerMillion)) Call(user.Record, random);
      }
    }
    benchClock.SetDay(day);
    // A new pass for each day, as each nightly run would make one. The order is fixed: Begin opens
    // the history for the day, Follow takes each user once, and Finish ends the pass.
    HistoryPass history;
    HistoryPass::Increases increases;
    // Only the pass is timed; the drawing of the day's changes above stays outside.
    times.push_back(Timed([&] {
      if (!history.Begin(path, UserBaseKind::Telegard, day)) FailWith(history);
      for (const UserEntry& user : board) {
        if (!history.Follow(user, increases)) FailWith(history);
      }
      if (!history.Finish()) FailWith(history);
    }));
    rows += history.RowsWritten();
    // 365 days are five times 73, so a default year reports after days 73, 146, 219, 292 and 365.
    if ((day - first + 1) % 73 == 0) {
      std::printf("  day %3d: %.1f MB\n", day - first + 1, Megabytes(HistorySize(path)));
      std::fflush(stdout);
    }
  }
  const double size = Megabytes(HistorySize(path));
  std::printf("year: %ld snapshots, %lld rows written in all, snapshot median %.3f s, last %.3f s\n", days,
              static_cast<long long>(rows), Median(times), times.back());
  std::printf("year: history after the last snapshot %.1f MB (goal: under 50 MB), %.2f of the goal\n", size, size / 50);
  std::filesystem::remove(path, ignored);
}

// Changes the counts of a share of the users, in place, as a day of calls would.
void ChangeUsers(const std::string& path, const UserFileFormat& format, std::uint32_t perMillion, SplitMix64& random) {
  const int descriptor = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (descriptor < 0) {
    std::perror(path.c_str());
    std::exit(1);
  }
  // Whole records only: the division drops a remainder at the end of the file.
  const auto records = static_cast<std::size_t>(std::filesystem::file_size(path) / format.RecordSize);
  std::vector<unsigned char> record(format.RecordSize);
  // The leading records are not users and are stepped over, so they stay as they are.
  for (std::size_t index = format.LeadingRecords; index < records; ++index) {
    if (!random.Chance(perMillion)) continue;
    const auto offset = static_cast<off_t>(index * format.RecordSize);
    // A short or failed read ends the changes for this day; the records written before it keep
    // theirs.
    if (pread(descriptor, record.data(), record.size(), offset) != static_cast<ssize_t>(record.size())) break;
    UserRecord user;
    ReadUserRecord(format, record.data(), user);
    // The flags are read from the record and handed back to the write below, so a user marked as
    // unranked stays so. A format without such bits has no field to read and passes 0.
    const auto flags =
        format.Unranked.Bits != 0 ? static_cast<std::uint32_t>(ReadField(record.data(), format.Unranked.Field)) : 0u;
    Call(user, random);
    WriteUserRecord(format, user.Name.View(), user, record, {flags, 0});
    if (pwrite(descriptor, record.data(), record.size(), offset) != static_cast<ssize_t>(record.size())) break;
  }
  close(descriptor);
}

void Board(const std::string& directory, std::string path, const UserFileFormat& format, long users, long rounds,
           long daysBefore, std::uint32_t activePerMillion, bool keep) {
  // In the benchmark's own directory unless given; removed from there at the end unless kept.
  const BenchUserFile file(path.empty() ? directory + "/USER.LST" : path, users, format);
  path = file.Path();
  std::error_code ignored;
  const std::string history = directory + "/board.db";
  std::filesystem::remove(history, ignored);
  const auto rank = [&](const HistorySettings& settings = {}) {
    return TimedBoth([&] { RankUserFileOrExit(path, format, settings); });
  };
  const auto withHistory = [&] {
    const Took seconds = rank({.History = history, .Exclude = {}, .RankSysop = false});
    if (!PeriodListsRanked()) {
      std::fprintf(stderr, "bench-history: %s\n", HistoryProblem().c_str());
      std::exit(1);
    }
    return seconds;
  };

  rank();  // the file into the page cache
  std::vector<Took> alone{rank()};
  std::int32_t day = DayNumber({2026, 3, 1});
  benchClock.SetDay(day);
  const Took first = withHistory();
  const double firstSize = Megabytes(HistorySize(history));
  alone.push_back(rank());
  std::vector<Took> reading{withHistory()};
  std::printf("board: %s, format %s, %ld users; first snapshot %.3f s, a call's reading %.3f s, history %.1f MB\n",
              path.c_str(), std::string(format.SettingName).c_str(), users, first.Wall, reading.back().Wall, firstSize);
  SplitMix64 random(5);
  // A month of days before the rounds, so that they see a history as full as it gets.
  for (long before = 1; before <= daysBefore; ++before) {
    ChangeUsers(path, format, activePerMillion, random);
    benchClock.SetDay(++day);
    withHistory();
  }
  if (daysBefore > 0) {
    std::printf("after %ld more days: history %.1f MB\n", daysBefore, Megabytes(HistorySize(history)));
    reading = {withHistory()};
  }
  std::vector<Took> daily;
  for (long round = 1; round <= rounds; ++round) {
    ChangeUsers(path, format, activePerMillion, random);
    benchClock.SetDay(++day);
    alone.push_back(rank());
    daily.push_back(withHistory());
    reading.push_back(withHistory());
    std::printf("round %ld: pass alone %.3f s, with the day's snapshot %.3f s, a call's reading after it %.3f s\n",
                round, alone.back().Wall, daily.back().Wall, reading.back().Wall);
    std::fflush(stdout);
  }
  // The page of the last call's lists, with the lines of the month the history holds.
  std::string problem;
  std::string page;
  const Took drawn =
      TimedBoth([&] { page = RankedListsHtml(OwnListSet(), RankingTimeOf(std::time(nullptr)), history, problem); });
  if (!problem.empty()) {
    std::fprintf(stderr, "bench-history: %s\n", problem.c_str());
    std::exit(1);
  }
  const Medians aloneMedian = MediansOf(alone);
  const Medians dailyMedian = MediansOf(daily);
  const Medians readingMedian = MediansOf(reading);
  const double peakMegabytes = PeakMegabytes();
  // Each as wall-clock seconds, then as processor seconds.
  const auto line = [&](const char* what, Medians medians) {
    std::printf("%-24s %.3f s, %.2f times the pass alone (the history's part %.2f); processor %.3f s, %.2f (%.2f)\n",
                what, medians.Wall, medians.Wall / aloneMedian.Wall, medians.Wall / aloneMedian.Wall - 1,
                medians.Processor, medians.Processor / aloneMedian.Processor,
                medians.Processor / aloneMedian.Processor - 1);
  };
  std::printf("pass alone:              %.3f s; processor %.3f s (medians)\n", aloneMedian.Wall, aloneMedian.Processor);
  line("with the first snapshot:", {first.Wall, first.Processor});
  line("with a daily snapshot:", dailyMedian);
  line("a call's reading:", readingMedian);
  std::printf("goal: a snapshot within 3 times the pass alone\n");
  std::printf("history after %ld days: %.1f MB\n", daysBefore + rounds + 1, Megabytes(HistorySize(history)));
  std::printf("index.html: %zu bytes (%.0f KB; goal: a few hundred KB), the lines read and the page made in %.3f s\n",
              page.size(), static_cast<double>(page.size()) / 1024, drawn.Wall);
  std::printf("peak memory (ru_maxrss): %.1f MB\n", peakMegabytes);
  std::filesystem::remove(history, ignored);
  file.Remove(keep);
}

}  // namespace

int main(int argc, char** argv) {
  long yearUsers = 100000;
  long days = 365;
  long users = 1000000;
  long rounds = 5;
  long daysBefore = 30;
  long activePercent = 5;
  const UserFileFormat* format = &TelegardUserFile;
  std::string path;
  std::string directory;
  bool keep = false;
  bool year = true;
  bool board = true;
  for (int index = 1; index < argc; ++index) {
    const std::string_view option = argv[index];
    const bool hasValue = index + 1 < argc;
    if (option == "--year-users" && hasValue && ParsePositiveNumber(argv[index + 1], yearUsers)) {
      ++index;
    } else if (option == "--days" && hasValue && ParsePositiveNumber(argv[index + 1], days)) {
      ++index;
    } else if (option == "--users" && hasValue && ParsePositiveNumber(argv[index + 1], users)) {
      ++index;
    } else if (option == "--rounds" && hasValue && ParsePositiveNumber(argv[index + 1], rounds)) {
      ++index;
    } else if (option == "--days-before" && hasValue) {
      daysBefore = std::atol(argv[++index]);
    } else if (option == "--active" && hasValue && ParsePositiveNumber(argv[index + 1], activePercent) &&
               activePercent <= 100) {
      ++index;
    } else if (option == "--format" && hasValue && UserFileFormatNamed(argv[index + 1]) != nullptr) {
      format = UserFileFormatNamed(argv[++index]);
    } else if (option == "--file" && hasValue) {
      path = argv[++index];
    } else if (option == "--dir" && hasValue) {
      directory = argv[++index];
    } else if (option == "--keep") {
      keep = true;
    } else if (option == "--skip-year") {
      year = false;
    } else if (option == "--skip-board") {
      board = false;
    } else {
      return EndWithUsage(Usage, option);
    }
  }
  std::string made;
  if (directory.empty()) directory = made = NewTempDirectory("valdrek-bench");
  UseClock(benchClock);
  // The pass alone is one without any of the history's settings.
  ClearHistorySettings();
  const auto active = static_cast<std::uint32_t>(activePercent * 10000);
  if (year) Year(directory, yearUsers, days, active);
  if (board) Board(directory, path, *format, users, rounds, daysBefore, active, keep);
  std::error_code ignored;
  if (!made.empty() && !keep) std::filesystem::remove_all(made, ignored);
  return 0;
}
