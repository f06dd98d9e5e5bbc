#pragma once

// The local keyboard as the PC's keyboard service and Turbo Pascal's CRT
// unit gave it: KeyPressed tells whether a key waits, ReadKey returns the
// next code. A function, cursor or Alt key reads as two codes, 0 and then its
// scan code, and both codes are there together. See localscreen/key_decoder.h
// for the keys the terminal's bytes become.

#include <cstdint>

bool KeyPressed();  // never waits

// Waits for the next code; 0 at once when no key can come any more (no
// keyboard, or the end of its input).
std::uint8_t ReadKey();

// What a wait for a key sleeps on: the descriptor that becomes readable when
// key bytes arrive (-1 when none can come), and the longest it may sleep
// before KeyPressed must look again (-1 for no limit): a lone ESC becomes a
// key only once the quiet time after it has passed.
struct KeyboardWait {
  int Descriptor = -1;
  int MaxMilliseconds = -1;
};
KeyboardWait KeyboardWaitFor();

// How long after a lone ESC the decoder waits for the rest of a sequence.
constexpr int EscapeQuietMilliseconds = 50;
