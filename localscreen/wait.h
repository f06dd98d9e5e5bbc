#pragma once

// The sysop's side of a wait for a key, and the door's only sleeps. The
// machine's own waiter reads the local keyboard and sleeps in poll(); tests put
// a fake in its place that hands out keys and moves a fake clock on instead.

#include <cstdint>

#include "line/fossil_driver.h"

class Waiter {
 public:
  virtual ~Waiter() = default;

  // The local keyboard, as localscreen/keyboard.h gives it.
  virtual bool KeyPressed() = 0;
  virtual std::uint8_t ReadKey() = 0;
  // No local key can come any more: no keyboard, its input ended, its terminal gone.
  virtual bool KeysEnded() = 0;

  // Brings the local screen up to date, then sleeps until the line or the
  // keyboard has input, a signal comes, or the milliseconds have passed.
  virtual void WaitForInput(const FossilWaitSet& line, int milliseconds) = 0;
  virtual void Pause(int milliseconds) = 0;
};

Waiter& CurrentWaiter();
void UseWaiter(Waiter& waiter);
void UseSystemWaiter();
