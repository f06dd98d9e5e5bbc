#pragma once

// A terminal's modes as the door found them, so that they can be given back
// at the end (a release step, a fault or a signal included: it takes no lock
// and allocates nothing).

#include <termios.h>

class TerminalModes {
 public:
  // Keeps the descriptor's modes and sets those that `change` makes of them;
  // nothing happens when the descriptor is not a terminal.
  void Change(int descriptor, void (*change)(termios& modes));

  // Puts the kept modes back, once; a terminal that has hung up takes them no more.
  void Restore();

 private:
  int descriptor_ = -1;
  termios kept_{};
};
