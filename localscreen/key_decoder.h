#pragma once

// Turns the bytes a terminal sends for keys into the keys of the PC's
// keyboard service: a character, or for function, cursor and Alt keys the
// code 0 and the key's scan code. It is fed bytes and told when the quiet
// time after the last byte has passed, and keeps no clock of its own.
//
// Recognised: F1-F10 as xterm, tmux/screen, rxvt and the Linux console send
// them (ESC O P..S, ESC [11~..[21~, ESC [[A..E), F11/F12, the cursor keys,
// Home, End, PgUp, PgDn, Ins, Del, Shift-Tab, and ESC followed by a letter or
// digit as that Alt key: ESC d is Alt-D, and so is ESC D, which Alt-Shift-D
// sends, since the PC gives Alt-Shift-D the same scan code. Any other escape
// sequence, modified keys included, is swallowed whole. An ESC that nothing
// follows within the quiet time is the key ESC (27). Every other byte is a key
// as it comes (CR 13, LF 10, BS 8, DEL 127); byte 0 is Ctrl-@, which the PC
// reports as scan code 3.

#include <array>
#include <cstddef>
#include <cstdint>

#include "localscreen/sequence_parameters.h"

struct DosKey {
  std::uint8_t Code = 0;  // 0 for a two-code key
  std::uint8_t Scan = 0;  // the second code of a two-code key
  bool operator==(const DosKey&) const = default;
};

constexpr DosKey CharacterKey(std::uint8_t code) { return {code, 0}; }
constexpr DosKey ScanKey(std::uint8_t scan) { return {0, scan}; }

namespace ScanCode {
constexpr std::uint8_t F1 = 0x3B;  // F1..F10 follow in order to 0x44
constexpr std::uint8_t F10 = 0x44;
constexpr std::uint8_t AltD = 0x20;
}  // namespace ScanCode

struct DecodedKeys {
  std::array<DosKey, 2> Keys{};
  std::size_t Count = 0;

  void Add(DosKey key) { Keys[Count++] = key; }
};

class KeyDecoder {
 public:
  DecodedKeys Feed(std::uint8_t byte);
  DecodedKeys QuietTimePassed();
  // Bytes of an unfinished sequence are held until more come or the quiet time passes.
  bool Pending() const { return state_ != State::Ground; }

 private:
  enum class State { Ground, Escape, Csi, Ss3, LinuxFunction };

  void Ground(std::uint8_t byte, DecodedKeys& keys);
  void EscapeByte(std::uint8_t byte, DecodedKeys& keys);
  void SequenceByte(std::uint8_t byte, DecodedKeys& keys);
  void LinuxFunctionByte(std::uint8_t byte, DecodedKeys& keys);
  void Finish(std::uint8_t final, bool introducedByBracket, DecodedKeys& keys);

  State state_ = State::Ground;
  SequenceParameters<4> parameters_;
  bool unknown_ = false;  // a byte no key of ours uses: swallow the sequence
};
