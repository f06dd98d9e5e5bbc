#pragma once

// A waiter that never sleeps: each wait moves the fake clock on by the time
// asked for and then lets the test act (a key, a dropped carrier); local
// keys come from a queue of codes. A run that would never end aborts.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <vector>

#include "localscreen/wait.h"
#include "tests/support/fake_clock.h"

class FakeWaiter final : public Waiter {
 public:
  explicit FakeWaiter(FakeClock& clock) : clock_(clock) {}

  std::deque<std::uint8_t> Keys;  // codes; a two-code key is 0 and its scan code
  bool KeyboardGone = false;
  std::vector<int> Waits;  // milliseconds asked for, in order
  std::vector<int> Pauses;
  std::function<void()> AfterWait;
  std::size_t MaxWaits = 100000;

  bool KeyPressed() override { return !Keys.empty(); }
  std::uint8_t ReadKey() override {
    if (Keys.empty()) return 0;
    const std::uint8_t code = Keys.front();
    Keys.pop_front();
    return code;
  }
  bool KeysEnded() override { return KeyboardGone && Keys.empty(); }

  void WaitForInput(const FossilWaitSet&, int milliseconds) override {
    Waits.push_back(milliseconds);
    if (Waits.size() > MaxWaits) {
      std::fputs("FakeWaiter: the wait never ended\n", stderr);
      std::abort();
    }
    Advance(milliseconds);
    if (AfterWait) AfterWait();
  }

  void Pause(int milliseconds) override {
    Pauses.push_back(milliseconds);
    Advance(milliseconds);
  }

 private:
  void Advance(int milliseconds) {
    const TimeOfDay now = clock_.Time();
    constexpr long Day = 24L * 60 * 60 * 100;
    long hundredths = ((now.Hour * 60L + now.Minute) * 60 + now.Second) * 100 + now.Hundredths + milliseconds / 10;
    hundredths = (hundredths % Day + Day) % Day;
    clock_.SetTime({static_cast<std::uint8_t>(hundredths / 360000), static_cast<std::uint8_t>(hundredths / 6000 % 60),
                    static_cast<std::uint8_t>(hundredths / 100 % 60), static_cast<std::uint8_t>(hundredths % 100)});
  }

  FakeClock& clock_;
};
