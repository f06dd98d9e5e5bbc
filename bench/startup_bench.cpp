// bench-startup: the real door from its start to the first menu, the caller
// on a socket pair whose far end a thread reads, as fast as it comes or at a
// line's speed, on boards of 10,000 and 1,000,000 users. An ANSI caller sees
// the user counter; a plain-text caller gets none; beside them the engine
// alone (the walk and every offer, no output) runs in this process on the
// same file. Prints the medians, the door's processor time, the bytes the
// counter took on the line and what it costs per user.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "tools/user_list_generator.h"
#include "userbase/telegard_format.h"

namespace {

constexpr const char* Usage =
    "Usage: bench-startup [--users N]... [--rounds N] [--door PATH] [--dir PATH] [--keep] [--outbuff]\n"
    "                     [--line-speed N]\n"
    "  --users N    users on the board; may be given more than once\n"
    "               (default: 10000, then 1000000, about 2.1 GB)\n"
    "  --rounds N   timed rounds of each kind, alternated (default 3)\n"
    "  --door PATH  the door to run (default: valdrek beside this program)\n"
    "  --dir PATH   where the node directories go (default: a new temp directory)\n"
    "  --keep       leave the node directories and their user files in place\n"
    "  --outbuff    run the door with OUTBUFF=ON\n"
    "  --line-speed N  the caller reads N bytes a second (960 for 9,600 bps);\n"
    "               default: as fast as the door sends\n";

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

struct DoorRun {
  double ToMenu = 0;     // seconds from the start to the menu's last byte
  double Processor = 0;  // the door's user and system time, to its end
  long Received = 0;     // bytes the caller got up to the menu
  long Counter = 0;      // of those, from the end of the "User Number" line to the menu's clear
};

struct LineOptions {
  bool Outbuff = false;     // OUTBUFF=ON
  long BytesPerSecond = 0;  // the caller's line speed; 0: as fast as it reads
};

void WriteFile(const std::string& path, std::string_view text) {
  const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (descriptor < 0 || write(descriptor, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    std::perror(path.c_str());
    std::exit(1);
  }
  close(descriptor);
}

void WriteDropFile(const std::string& node, bool ansi) {
  const char* lines[] = {"BENCH BBS", "SYSOP",          "",    "COM1", "38400 BAUD,N,8,1", "0", "", "",
                         "",          ansi ? "1" : "0", "100", "600"};
  std::string text;
  for (const char* line : lines) text += std::string(line) + "\r\n";
  WriteFile(node + "/DORINFO1.DEF", text);
}

// Reads everything the door sends, as fast as it comes or at a line's speed
// in bytes a second; notes the moment the menu's last piece arrives (the
// cursor move between the arrows for ANSI, else the first arrow's head) and,
// for ANSI, the bytes from the end of the "User Number" line to the menu's
// clear: the counter's own.
class Caller {
 public:
  Caller(int line, bool ansi, long bytesPerSecond) : line_(line), bytesPerSecond_(bytesPerSecond) {
    if (ansi)
      marks_ = {{"     User Number [   ]\r\n"}, {"\x0c"}, {"\x1b[20;39H"}};
    else
      marks_ = {{"---> "}};
    thread_ = std::thread([this] { Read(); });
  }
  ~Caller() { thread_.join(); }

  bool WaitForMenu(std::chrono::seconds limit) {
    const auto deadline = Clock::now() + limit;
    while (!menu_.load() && !ended_.load() && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return menu_.load();
  }
  Clock::time_point MenuAt() const { return menuAt_; }
  long ReceivedAtMenu() const { return marks_.back().At; }
  long CounterBytes() const { return marks_.size() == 3 ? marks_[1].At - 1 - marks_[0].At : 0; }

 private:
  struct Mark {
    std::string Text;
    long At = 0;  // bytes received up to the mark's end
  };

  // How many bytes the line lets through now; waits for at least one.
  std::size_t Allowance(Clock::time_point start, long received, std::size_t room) {
    if (bytesPerSecond_ == 0) return room;
    for (;;) {
      const double carried = Seconds(Clock::now() - start).count() * static_cast<double>(bytesPerSecond_);
      const long allowed = static_cast<long>(carried) - received;
      if (allowed > 0) return std::min(room, static_cast<std::size_t>(allowed));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  void Read() {
    std::array<char, 65536> buffer;
    std::string window;  // the bytes not yet matched, the last few at most
    long received = 0;
    std::size_t next = 0;
    const auto start = Clock::now();
    for (ssize_t got; (got = read(line_, buffer.data(), Allowance(start, received, buffer.size()))) > 0;) {
      received += got;
      if (menu_.load()) continue;
      window.append(buffer.data(), static_cast<std::size_t>(got));
      for (std::size_t found; next < marks_.size() && (found = window.find(marks_[next].Text)) != std::string::npos;) {
        window.erase(0, found + marks_[next].Text.size());
        marks_[next].At = received - static_cast<long>(window.size());
        if (++next == marks_.size()) {
          menuAt_ = Clock::now();
          menu_.store(true);
        }
      }
      constexpr std::size_t Kept = 32;  // longer than any mark
      if (window.size() > Kept) window.erase(0, window.size() - Kept);
    }
    ended_.store(true);
  }

  int line_;
  long bytesPerSecond_;
  std::vector<Mark> marks_;
  std::thread thread_;
  std::atomic<bool> menu_{false};
  std::atomic<bool> ended_{false};
  Clock::time_point menuAt_;
};

DoorRun TimeDoorToMenu(const std::string& door, const std::string& node, bool ansi, const LineOptions& line) {
  WriteDropFile(node, ansi);
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    std::perror("socketpair");
    std::exit(1);
  }
  const auto start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(ends[0], STDIN_FILENO);
    dup2(ends[0], STDOUT_FILENO);
    dup2(quiet, STDERR_FILENO);
    if (chdir(node.c_str()) != 0) _exit(126);
    for (const char* name : {"FOSSIL_COM1", "OUTBUFF", "RASEM", "KQ_DEBUG", "VALDREK_USERFILE", "VALDREK_HISTORY",
                             "VALDREK_EXCLUDE", "VALDREK_RANK_SYSOP"}) {
      unsetenv(name);
    }
    if (line.Outbuff) setenv("OUTBUFF", "ON", 1);
    execl(door.c_str(), door.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ends[0]);
  DoorRun run;
  {
    Caller caller(ends[1], ansi, line.BytesPerSecond);
    if (!caller.WaitForMenu(std::chrono::seconds(3600))) {
      std::fprintf(stderr, "the door never showed its menu (%s)\n", door.c_str());
      std::exit(1);
    }
    run.ToMenu = Seconds(caller.MenuAt() - start).count();
    run.Received = caller.ReceivedAtMenu();
    run.Counter = caller.CounterBytes();
    [[maybe_unused]] const ssize_t sent = write(ends[1], "q", 1);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    run.Processor = ProcessorSeconds(usage);
    shutdown(ends[1], SHUT_RDWR);
  }
  close(ends[1]);
  return run;
}

double Engine(const std::string& path) {
  const auto start = Clock::now();
  RankUserFileOrExit(path, TelegardUserFile);
  return Seconds(Clock::now() - start).count();
}

// Puts the file into the page cache, so that every kind reads from memory.
void ReadThrough(const std::string& path) {
  static std::array<char, 1 << 20> buffer;
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  while (descriptor >= 0 && read(descriptor, buffer.data(), buffer.size()) > 0) {
  }
  if (descriptor >= 0) close(descriptor);
}

void MeasureBoard(const std::string& door, const std::string& base, long users, long rounds, const LineOptions& line,
                  bool keep) {
  const std::string node = base + "/node-" + std::to_string(users);
  std::filesystem::create_directories(node);
  const std::string userFile = node + "/USER.LST";
  const auto fileSize = static_cast<std::uintmax_t>(users + 2) * TelegardUserFile.RecordSize;
  std::error_code ignored;
  if (std::filesystem::file_size(userFile, ignored) != fileSize) {
    std::printf("generating %ld users into %s ...\n", users, userFile.c_str());
    std::fflush(stdout);
    const UserListOptions options{.Seed = 1, .Users = users, .LongNamesPerMillion = 20000, .ExtremesPerMillion = 1000};
    if (!WriteUserList(userFile, options)) {
      std::perror(userFile.c_str());
      std::exit(1);
    }
  }
  WriteFile(node + "/Valdrek.cfg", "BENCH BBS\r\nstatistics\r\n1\r\nUSER.LST\r\n");
  ReadThrough(userFile);

  std::vector<double> ansi, ansiProcessor, plain, plainProcessor, engine;
  long received = 0;
  long counter = 0;
  for (long round = 1; round <= rounds; ++round) {
    const DoorRun withCounter = TimeDoorToMenu(door, node, true, line);
    const DoorRun withoutCounter = TimeDoorToMenu(door, node, false, line);
    engine.push_back(Engine(userFile));
    ansi.push_back(withCounter.ToMenu);
    ansiProcessor.push_back(withCounter.Processor);
    plain.push_back(withoutCounter.ToMenu);
    plainProcessor.push_back(withoutCounter.Processor);
    received = withCounter.Received;
    counter = withCounter.Counter;
    std::printf("  round %ld: ANSI %.3f s, plain %.3f s, engine alone %.3f s\n", round, ansi.back(), plain.back(),
                engine.back());
  }
  const double ansiMedian = Median(ansi);
  const double plainMedian = Median(plain);
  const double engineMedian = Median(engine);
  std::printf("%ld users (%.0f MB)%s", users, static_cast<double>(fileSize) / 1e6, line.Outbuff ? ", OUTBUFF=ON" : "");
  if (line.BytesPerSecond > 0) std::printf(", the caller's line %ld bytes a second", line.BytesPerSecond);
  std::printf(":\n");
  std::printf(
      "  start-up to the first menu, ANSI caller:  median %.3f s (door's processor time %.3f s), %ld bytes to the "
      "caller\n",
      ansiMedian, Median(ansiProcessor), received);
  std::printf("  of them from the \"User Number\" line to the menu's clear (the counter): %ld bytes\n", counter);
  std::printf("  start-up to the first menu, plain caller: median %.3f s (door's processor time %.3f s)\n", plainMedian,
              Median(plainProcessor));
  std::printf("  engine alone:                             median %.3f s\n", engineMedian);
  std::printf("  the ANSI counter: %.2f us per user over the plain start-up; ANSI start-up / engine alone: %.2f\n",
              (ansiMedian - plainMedian) / static_cast<double>(users) * 1e6, ansiMedian / engineMedian);
  std::fflush(stdout);
  if (!keep) std::filesystem::remove_all(node, ignored);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<long> boards;
  long rounds = 3;
  std::string door = DoorBesideThisProgram();
  std::string base;
  bool keep = false;
  LineOptions line;
  for (int index = 1; index < argc; ++index) {
    const std::string_view option = argv[index];
    const bool hasValue = index + 1 < argc;
    long number = 0;
    if (option == "--users" && hasValue && ParsePositiveNumber(argv[index + 1], number)) {
      boards.push_back(number);
      ++index;
    } else if (option == "--rounds" && hasValue && ParsePositiveNumber(argv[index + 1], rounds)) {
      ++index;
    } else if (option == "--door" && hasValue) {
      door = argv[++index];
    } else if (option == "--dir" && hasValue) {
      base = argv[++index];
    } else if (option == "--keep") {
      keep = true;
    } else if (option == "--outbuff") {
      line.Outbuff = true;
    } else if (option == "--line-speed" && hasValue && ParsePositiveNumber(argv[index + 1], line.BytesPerSecond)) {
      ++index;
    } else {
      return EndWithUsage(Usage, option);
    }
  }
  if (boards.empty()) boards = {10000, 1000000};
  if (access(door.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "bench-startup: no door at %s (build it, or give --door)\n", door.c_str());
    return 1;
  }

  bool madeBase = false;
  if (base.empty()) {
    base = NewTempDirectory("valdrek-startup");
    madeBase = true;
  }
  std::printf("door: %s\n", door.c_str());
  for (const long users : boards) MeasureBoard(door, base, users, rounds, line, keep);
  std::error_code ignored;
  if (madeBase && !keep) std::filesystem::remove(base, ignored);
  return 0;
}
