#include "localscreen/wait.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "localscreen/keyboard.h"
#include "localscreen/local_terminal.h"
#include "platform/runtime.h"

namespace {

// The wake pipe only says "look at the signal flags"; those stay set until
// acted on, so its bytes can go.
void DrainWakePipe(int descriptor) {
  std::array<char, 64> bytes{};
  while (read(descriptor, bytes.data(), bytes.size()) > 0) {
  }
}

class SystemWaiter final : public Waiter {
 public:
  bool KeyPressed() override { return ::KeyPressed(); }
  std::uint8_t ReadKey() override { return ::ReadKey(); }
  bool KeysEnded() override { return KeyboardWaitFor().Descriptor < 0; }

  void WaitForInput(const FossilWaitSet& line, int milliseconds) override {
    RefreshLocalScreen();
    std::array<pollfd, 4> watched{};
    std::size_t count = 0;
    for (std::size_t index = 0; index < line.Count; ++index) watched[count++] = line.Descriptors[index];
    const KeyboardWait keys = KeyboardWaitFor();
    if (keys.Descriptor >= 0) watched[count++] = {keys.Descriptor, POLLIN, 0};
    // A lone ESC is decided once its quiet time has passed.
    if (keys.MaxMilliseconds >= 0) milliseconds = std::min(milliseconds, keys.MaxMilliseconds);
    const int wake = SignalWakeDescriptor();
    if (wake >= 0) watched[count++] = {wake, POLLIN, 0};
    // An interrupted poll simply ends the turn; the caller looks again.
    if (poll(watched.data(), count, std::max(milliseconds, 0)) > 0 && wake >= 0 &&
        (watched[count - 1].revents & POLLIN) != 0) {
      DrainWakePipe(wake);
    }
  }

  void Pause(int milliseconds) override {
    timespec left{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1'000'000};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
  }
};

SystemWaiter systemWaiter;
Waiter* activeWaiter = &systemWaiter;

}  // namespace

Waiter& CurrentWaiter() { return *activeWaiter; }
void UseWaiter(Waiter& waiter) { activeWaiter = &waiter; }
void UseSystemWaiter() { activeWaiter = &systemWaiter; }
