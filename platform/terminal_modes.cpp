#include "platform/terminal_modes.h"

void TerminalModes::Change(int descriptor, void (*change)(termios& modes)) {
  if (tcgetattr(descriptor, &kept_) != 0) return;
  termios changed = kept_;
  change(changed);
  if (tcsetattr(descriptor, TCSANOW, &changed) == 0) descriptor_ = descriptor;
}

void TerminalModes::Restore() {
  // At once, not after the output drained: a far end that reads nothing must not hold the end.
  if (descriptor_ >= 0) tcsetattr(descriptor_, TCSANOW, &kept_);
  descriptor_ = -1;
}
