// The caller's bytes over the emulated driver's line (a socket pair, plain or
// telnet) into the key wait: in a bare loop of key reads, or with IN_MENU set
// into the bulletin menu and its bulletins. The first byte chooses the
// session: bit 0 telnet, bit 1 UTF-8, bit 2 ANSI, bit 3 OUTBUFF, bit 4 the
// status line shown, bit 5 a caller who closes the line outright rather than
// only its sending side; the rest is what the caller sends (in the menu, its
// first 64 bytes). When the door would sleep with everything read, the caller
// hangs up, and the door must end with "Carrier lost" at once (or before, at
// a Q in the menu, with 0).

#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/bulletin_menu.h"
#include "line/emulated_fossil.h"
#include "line/fossil_driver.h"
#include "localscreen/wait.h"
#include "ranking/rank_tables.h"
#include "ranking/stats_config.h"
#include "session/session.h"
#include "terminal/fossil_port.h"
#include "terminal/input.h"
#include "tests/fuzz/harness.h"

namespace {

// More than a socket holds unread would block the caller's one write.
constexpr std::size_t MaxStream = 64 * 1024;
// A key in the menu costs a screen or two of output; a few dozen reach all
// the menu does, and the bare loop takes the long streams.
constexpr std::size_t MaxMenuStream = 64;
constexpr bool InMenu = IN_MENU;
// A door that noticed the hang-up does not wait again; the slack is for a look it skipped.
constexpr int WaitsAfterHangup = 2;

struct SessionChoice {
  bool Telnet = false;
  bool Utf8 = false;
  bool Ansi = false;
  bool Buffered = false;
  bool StatusLine = false;
  bool CloseOutright = false;
};

SessionChoice ChoiceOf(std::uint8_t byte) {
  return {(byte & 0x01) != 0, (byte & 0x02) != 0, (byte & 0x04) != 0,
          (byte & 0x08) != 0, (byte & 0x10) != 0, (byte & 0x20) != 0};
}

int lineEnd = -1;    // the door's end of the socket pair
int callerEnd = -1;  // the caller's
std::vector<std::uint8_t> keysRead;

std::size_t UnreadBytes(int descriptor) {
  int count = 0;
  if (ioctl(descriptor, FIONREAD, &count) != 0) Finding("FIONREAD failed");
  return static_cast<std::size_t>(count);
}

// What the door sends, read as it comes until the line is gone: with keys
// queued the door sends screen after screen without waiting, more than a
// socket holds. Here only its coming through counts.
void ReadUntilGone(int descriptor) {
  std::uint8_t buffer[4096];
  while (read(descriptor, buffer, sizeof buffer) > 0) {
  }
}

// In place of the machine's sleep: a door about to sleep with bytes still
// unread looks again at once; with none left, the caller hangs up. There is
// no sysop's keyboard.
class CallerWaiter final : public Waiter {
 public:
  explicit CallerWaiter(bool closeOutright) : closeOutright_(closeOutright) {}

  bool KeyPressed() override { return false; }
  std::uint8_t ReadKey() override { return 0; }
  bool KeysEnded() override { return true; }
  void Pause(int) override {}

  void WaitForInput(const FossilWaitSet&, int) override {
    if (UnreadBytes(lineEnd) > 0) return;
    if (!hungUp_) {
      HangUp();
      return;
    }
    if (++waitsAfterHangup_ > WaitsAfterHangup) Finding("the door sleeps on after the caller hung up");
  }

 private:
  // As the door sees it, a shutdown of both directions is a close.
  void HangUp() {
    hungUp_ = true;
    shutdown(callerEnd, closeOutright_ ? SHUT_RDWR : SHUT_WR);
  }

  bool closeOutright_ = false;
  bool hungUp_ = false;
  int waitsAfterHangup_ = 0;
};

std::optional<EmulatedFossil> driver;
std::optional<CallerWaiter> waiter;

[[noreturn]] void ReadKeys() {
  if (!FossilDetect()) Finding("the line does not open");
  for (;;) keysRead.push_back(GetKey());
}

[[noreturn]] void UseMenu() {
  if (!FossilDetect()) Finding("the line does not open");
  // No user base: the Y screen tells so.
  RunBulletinMenu(UserBaseKind::Telegard, StandingPass({}, false).Finish(false));
}

void StartSession(const SessionChoice& choice) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) Finding("no socket pair");
  lineEnd = ends[0];
  callerEnd = ends[1];
  const std::string setting =
      "fd:" + std::to_string(lineEnd) + (choice.Telnet ? ",telnet" : "") + (choice.Utf8 ? ",utf8" : "");
  setenv("FOSSIL_COM1", setting.c_str(), 1);
  driver.emplace();
  InstallFossilDriver(*driver);
  waiter.emplace(choice.CloseOutright);
  UseWaiter(*waiter);
  SetToolkitDefaults();
  Session.LocalMode = false;
  Session.ComPort = 0;
  Session.MinutesLeft = 60;
  Session.GraphicsMode = choice.Ansi ? 1 : 0;
  Session.OutputBuffered = choice.Buffered;
  Session.StatusLineOn = choice.StatusLine;
  Config.BbsName = "The Fuzzed BBS";
  InitRankTables();
}

void EndSession() {
  UseSystemWaiter();
  waiter.reset();
  RemoveFossilDriver();
  driver.reset();
  close(lineEnd);
}

void WriteAll(int descriptor, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(descriptor, data, size);
    if (written <= 0) Finding("the caller cannot send");
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

// Without telnet every byte is a key as it came; with it too, as long as
// there was no command (255) and no CR for the filter to act on.
bool KeysAreTheStream(const SessionChoice& choice, std::string_view stream) {
  return !choice.Telnet || stream.find_first_of("\r\xFF") == std::string_view::npos;
}

void ExpectEnd(const std::optional<ProgramEnd>& outcome, const SessionChoice& choice, std::string_view stream) {
  if (InMenu) {
    Expect(outcome == EndedWithReason(0) || outcome == EndedWithReason(1), "the menu ended other than by Q or hang-up");
    return;
  }
  ExpectOutcome(outcome, EndedWithReason(1));
  const std::string_view keys(reinterpret_cast<const char*>(keysRead.data()), keysRead.size());
  if (KeysAreTheStream(choice, stream)) {
    Expect(keys == stream, "the keys are not the bytes the caller sent");
  } else {
    Expect(keys.size() <= stream.size(), "more keys than bytes");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  PrepareFuzzProcess(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > MaxStream) return 0;
  const SessionChoice choice = ChoiceOf(data[0]);
  std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);
  if (InMenu) stream = stream.substr(0, MaxMenuStream);
  const int descriptors = NextFreeDescriptor();
  keysRead.clear();

  StartSession(choice);
  std::thread caller(ReadUntilGone, callerEnd);
  WriteAll(callerEnd, reinterpret_cast<const std::uint8_t*>(stream.data()), stream.size());
  const std::optional<ProgramEnd> outcome = RunUntilEnd(InMenu ? UseMenu : ReadKeys);
  EndSession();
  caller.join();
  close(callerEnd);

  Expect(NextFreeDescriptor() == descriptors, "a descriptor left open");
  ExpectEnd(outcome, choice, stream);
  return 0;
}
