// bench-output-writes: how many write(2) calls one full bulletin screen costs
// when it goes through the real output layer: ClearScreen, SendText and
// SendLine piece by piece as a ranking bulletin writes them (every dot of the
// leaders its own write, the clock run around every piece), the key bar with
// its cursor moves, then the flush that comes before the wait for a key.

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "bench/bench_support.h"
#include "line/emulated_fossil.h"
#include "screen/video.h"
#include "session/session.h"
#include "terminal/fossil_port.h"
#include "terminal/output.h"

namespace {

// Measures what the door's output layer costs per bulletin by sending the same screen repeatedly
// and dividing the differences between counters by the number of screens. Characters travel from
// SendBulletin through the output layer into CountingDriver, which tallies each request and hands
// it to the EmulatedFossil behind it; that driver writes to a descriptor whose far end a
// DrainingCaller reads. The driver must be installed and detected, and its start-up output
// flushed, before the baselines are taken. Calls and characters come from the wrapper, write
// counts from the inner driver and byte counts from the caller.
constexpr const char* Usage =
    "Usage: bench-output-writes [--screens N] [--outbuff] [--plain] [--telnet] [--utf8]\n"
    "  --screens N  screens sent, each followed by the flush before a key wait (default 100)\n"
    "  --outbuff    OUTBUFF=ON: no status request before each character\n"
    "  --plain      a plain-text caller instead of an ANSI one\n"
    "  --telnet     the channel's telnet option\n"
    "  --utf8       the channel's utf8 option\n";

// Counts what the door asks of the driver, then passes it on.
class CountingDriver final : public FossilDriver {
 public:
  explicit CountingDriver(FossilDriver& driver) : driver_(driver) {}
  void Interrupt14(FossilRegisters& registers) override {
    ++Calls;
    // AH is read before the request is passed on, because the registers go by reference and the
    // driver may put its answer in them. Requests other than Transmit raise Calls alone.
    if (registers.AH() == FossilFunction::Transmit) ++Characters;
    driver_.Interrupt14(registers);
  }
  FossilWaitSet WaitDescriptors(std::uint16_t port) override { return driver_.WaitDescriptors(port); }
  long Calls = 0;
  long Characters = 0;

 private:
  // Held by reference and not owned, so the wrapped driver must outlive this object; main declares
  // it first for that reason.
  FossilDriver& driver_;
};

// The count must not be negative: the cast would turn it into a huge size and the string's
// constructor would throw.
Text255 Repeated(char character, int count) { return Text255(std::string(static_cast<std::size_t>(count), character)); }

// A ranking bulletin as the bulletin screens write it.
void SendBulletin() {
  const Text255 rule = " " + Repeated('\xC4', 77);
  ClearScreen();
  SendLine(OnBlack, LightGrey, Steady, " ");
  SendLine(OnBlack, LightBlue, Steady, rule);
  const Text255 header("THE DARK STAR BBS Top Ten Posters of Public Messages");
  // Each blank is a write of its own. The header has 52 characters, so (79 - 52) / 2 rounds down
  // to 13 of them.
  for (int blank = 0; blank < (79 - static_cast<int>(header.Length())) / 2; ++blank)
    SendText(OnBlack, LightCyan, Steady, " ");
  SendLine(OnBlack, LightCyan, Steady, header);
  NewLine();
  SendLine(OnBlack, LightBlue, Steady, rule);
  SendLine(OnBlack, LightGrey, Steady, " ");
  SendLine(OnBlack, LightGrey, Steady, " ");
  const char* names[] = {"Sysop",     "Dark Rider", "Mad Hatter", "Night Owl", "Zed",
                         "Blue Moon", "Iron Fist",  "Lady Luck",  "Cobalt",    "Max"};
  for (int rank = 1; rank <= 10; ++rank) {
    const Text255 name(names[rank - 1]);
    SendText(OnBlack, Cyan, Steady, Repeated(' ', 15));
    SendText(OnBlack, Cyan, Steady, Text255(std::to_string(rank)));
    SendText(OnBlack, Cyan, Steady, ". ");
    SendText(OnBlack, LightCyan, Steady, name);
    // Keeps the counts in one column: "Sysop" gets 34 - 5 = 29 dots, and "Max" at rank 10 gets 34
    // - 3 - 1 = 30, the extra one taken off for the second digit of the rank. Either way 52
    // characters precede the count.
    const int dots = 34 - static_cast<int>(name.Length()) - (rank == 10 ? 1 : 0);
    for (int dot = 0; dot < dots; ++dot) SendText(OnBlack, Blue, Steady, ".");
    SendText(OnBlack, LightCyan, Steady, Text255(std::to_string(1000 - rank * 37)));
    SendLine(OnBlack, LightBlue, Steady, " Posts");
  }
  GotoRowCol(Row{21}, Column{1});
  SendLine(OnBlack, Black, Steady, "");
  SendText(OnBlack, Blue, Steady, " \xFE");
  for (const Foreground colour : {LightBlue, Cyan, LightCyan}) SendText(OnBlack, colour, Steady, "\xFE");
  SendText(OnBlack, White, Steady, " Press A Key ");
  for (const Foreground colour : {LightCyan, Cyan, LightBlue, Blue}) SendText(OnBlack, colour, Steady, "\xFE");
  // Goes back to the start of the key bar and blanks it, as after a key press; 35 spaces more than
  // cover its 22 characters.
  GotoRowCol(Row{21}, Column{1});
  SendLine(OnBlack, Black, Steady, Repeated(' ', 35));
}

}  // namespace

int main(int argc, char** argv) {
  int screens = 100;
  bool outbuff = false;
  bool plain = false;
  std::string options;
  for (int index = 1; index < argc; ++index) {
    const std::string argument = argv[index];
    if (argument == "--screens" && index + 1 < argc) {
      screens = std::atoi(argv[++index]);
    } else if (argument == "--outbuff") {
      outbuff = true;
    } else if (argument == "--plain") {
      plain = true;
    } else if (argument == "--telnet" || argument == "--utf8") {
      // Drops the two dashes and puts a comma in front, so both options together give
      // ",telnet,utf8", ready to follow the fd:N text.
      options += ',' + argument.substr(2);
    } else {
      return EndWithUsage(Usage, argument);
    }
  }
  // Text that is no number comes out of atoi as 0; raising it to 1 also keeps the divisions by
  // screens below from dividing by zero.
  if (screens < 1) screens = 1;

  DrainingCaller caller;
  setenv("FOSSIL_COM1", ("fd:" + std::to_string(caller.DoorEnd()) + options).c_str(), 1);
  EmulatedFossil driver;
  CountingDriver counting(driver);
  // The wrapper is installed, not the driver itself, or the counts of calls and characters would
  // stay at zero.
  InstallFossilDriver(counting);
  SetToolkitDefaults();
  DetectVideo();
  Session.OutputBuffered = outbuff;
  Session.LocalMode = false;
  Session.GraphicsMode = plain ? 0 : 1;
  Session.MinutesLeft = 32767;
  Session.StatusLineOn = true;
  if (!FossilDetect()) return 1;
  FlushFossilOutput();  // the telnet offers are not part of a screen

  // Taken after the flush above, so that the driver's writes and calls during set-up are
  // subtracted from the results.
  const long writesBefore = static_cast<long>(driver.WriteCalls(0));
  const long callsBefore = counting.Calls;
  const long charactersBefore = counting.Characters;
  const long receivedBefore = caller.Received();
  const auto start = std::chrono::steady_clock::now();
  for (int screen = 0; screen < screens; ++screen) {
    SendBulletin();
    // Flushing inside the loop charges each screen with its own writes; otherwise the end of one
    // screen could share a write with the start of the next.
    FlushFossilOutput();
  }
  const std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - start;
  const double writes = static_cast<double>(static_cast<long>(driver.WriteCalls(0)) - writesBefore) / screens;
  const double calls = static_cast<double>(counting.Calls - callsBefore) / screens;
  const double characters = static_cast<double>(counting.Characters - charactersBefore) / screens;
  // The elapsed time has already been taken, so ending the caller does not add to it; the received
  // total is read only afterwards.
  caller.Finish();
  const double bytes = static_cast<double>(caller.Received() - receivedBefore) / screens;

  std::printf(
      "one bulletin screen through the output layer: %.0f characters from the door, %.0f bytes on the line\n"
      "  (%s caller, FOSSIL_COM1=fd:N%s%s)\n",
      characters, bytes, plain ? "plain-text" : "ANSI", options.c_str(), outbuff ? ", OUTBUFF=ON" : "");
  std::printf("driver calls per screen: %.0f\n", calls);
  std::printf("write(2) calls per screen: %.2f (goal: a handful; the DOS design made one per character, %.0f)\n",
              writes, characters);
  std::printf("time per screen: %.0f us over %d screens\n", elapsed.count() / screens, screens);
  return 0;
}
