// bench-fossil-writes: how many write(2) calls the emulated FOSSIL driver
// makes for one bulletin screen. The screen is sent the way the output layer
// sends it: short coloured pieces, every character one driver call, a status
// request before each character (unless OUTBUFF) and a carrier check before
// and after each piece; then the flush that comes before the wait for a key.

#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "door/session.h"
#include "platform/fossil/emulated_fossil.h"
#include "terminal/fossil_port.h"

namespace {

constexpr const char* Usage =
    "Usage: bench-fossil-writes [--screens N] [--outbuff] [--telnet] [--utf8]\n"
    "  --screens N  screens sent, each followed by a flush (default 100)\n"
    "  --outbuff    OUTBUFF=ON: no status request before each character\n"
    "  --telnet     the channel's telnet option\n"
    "  --utf8       the channel's utf8 option\n";

// Counts what the door asks of the driver, then passes it on.
class CountingDriver final : public FossilDriver {
 public:
  explicit CountingDriver(FossilDriver& driver) : driver_(driver) {}
  void Interrupt14(FossilRegisters& registers) override {
    ++calls;
    if (registers.AH() == FossilFunction::Status) ++statusCalls;
    driver_.Interrupt14(registers);
  }
  FossilWaitSet WaitDescriptors(std::uint16_t port) override { return driver_.WaitDescriptors(port); }

  long calls = 0;
  long statusCalls = 0;

 private:
  FossilDriver& driver_;
};

std::string Colour(int foreground) {
  return "\x1B[0;" + std::string(foreground > 7 ? "1;" : "") + std::to_string(30 + foreground % 8) + ";40m";
}

// A ranking bulletin: a frame with the title, ten rows of rank, name, dot
// leader, value and unit, and the key bar. A colour sequence starts a piece
// only where the colour changes, as the output layer sends it.
std::vector<std::string> BulletinPieces() {
  const std::string frame(76, '\xCD');
  std::vector<std::string> pieces{"\x1B[2J", Colour(9) + "\xC9" + frame + "\xBB\r\n", "\xBA"};
  pieces.push_back(Colour(15) + "   Top");
  for (const char* word : {" Ten", " Posters", " of", " the", " Board"}) pieces.push_back(word);
  pieces.push_back(std::string(46, ' '));
  pieces.push_back(Colour(9) + "\xBA\r\n");
  pieces.push_back("\xC8" + frame + "\xBC\r\n");
  const char* names[] = {"Sysop", "Dark Rider", "Mad Hatter", "Night Owl", "Zed",
                         "Blue Moon", "Iron Fist", "Lady Luck", "Cobalt", "Max"};
  for (int rank = 1; rank <= 10; ++rank) {
    char number[8];
    std::snprintf(number, sizeof number, "%4d", rank);
    pieces.push_back(Colour(14) + number);
    pieces.push_back(". ");
    std::string name = names[rank - 1];
    name.resize(20, ' ');
    pieces.push_back(Colour(11) + name);
    pieces.push_back(Colour(8) + "....");
    for (int dots = 1; dots < 10; ++dots) pieces.push_back("....");
    pieces.push_back(Colour(15) + std::to_string(1000 - rank * 37));
    pieces.push_back(Colour(7) + " posts");
    pieces.push_back("\r\n");
  }
  pieces.push_back("\r\n");
  pieces.push_back(Colour(3) + "    Ranked from 1,234 users of the board, purged users left out.\r\n");
  pieces.push_back("\r\n");
  pieces.push_back(Colour(10) + "(N)ext");
  for (const char* key : {" (P)rev", " (L)ist", " (Q)uit", ": "}) pieces.push_back(key);
  return pieces;
}

void SendPiece(const std::string& piece) {
  if (!CarrierPresent()) std::exit(1);
  for (const char character : piece) FossilSend(static_cast<std::uint8_t>(character));
  if (!CarrierPresent()) std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  int screens = 100;
  std::string options;
  for (int index = 1; index < argc; ++index) {
    const std::string argument = argv[index];
    if (argument == "--screens" && index + 1 < argc) {
      screens = std::atoi(argv[++index]);
    } else if (argument == "--outbuff") {
      Session.OutputBuffered = true;
    } else if (argument == "--telnet" || argument == "--utf8") {
      options += "," + argument.substr(2);
    } else {
      std::fputs(Usage, argument == "--help" ? stdout : stderr);
      return argument == "--help" ? 0 : 2;
    }
  }
  if (screens < 1) screens = 1;

  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return 1;
  std::atomic<long> received{0};
  std::thread caller([&received, peer = ends[1]] {
    char buffer[65536];
    for (ssize_t got; (got = read(peer, buffer, sizeof buffer)) > 0;) received += got;
  });

  setenv("FOSSIL_COM1", ("fd:" + std::to_string(ends[0]) + options).c_str(), 1);
  EmulatedFossil driver;
  CountingDriver counting(driver);
  InstallFossilDriver(counting);
  Session.LocalMode = false;
  Session.ComPort = 0;
  if (!FossilDetect()) return 1;
  FlushFossilOutput();  // the telnet offers are not part of a screen

  const std::vector<std::string> pieces = BulletinPieces();
  std::size_t bytes = 0;
  for (const std::string& piece : pieces) bytes += piece.size();
  const long writesBefore = static_cast<long>(driver.WriteCalls(0));
  const long callsBefore = counting.calls, statusBefore = counting.statusCalls;
  const long receivedBefore = received;
  const auto start = std::chrono::steady_clock::now();
  for (int screen = 0; screen < screens; ++screen) {
    for (const std::string& piece : pieces) SendPiece(piece);
    FlushFossilOutput();
  }
  const std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - start;
  const double writes = static_cast<double>(static_cast<long>(driver.WriteCalls(0)) - writesBefore) / screens;
  shutdown(ends[0], SHUT_WR);
  caller.join();

  std::printf("one bulletin screen: %zu pieces, %zu bytes from the door, %.0f bytes on the line (FOSSIL_COM1=fd:N%s%s)\n",
              pieces.size(), bytes, static_cast<double>(received - receivedBefore) / screens, options.c_str(),
              Session.OutputBuffered ? ", OUTBUFF=ON" : "");
  std::printf("driver calls per screen: %.0f (status requests %.0f)\n",
              static_cast<double>(counting.calls - callsBefore) / screens,
              static_cast<double>(counting.statusCalls - statusBefore) / screens);
  std::printf("write(2) calls per screen: %.2f (goal: a handful)\n", writes);
  std::printf("time per screen: %.0f us over %d screens\n", elapsed.count() / screens, screens);
  return 0;
}
