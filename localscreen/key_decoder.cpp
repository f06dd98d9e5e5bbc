/*
 * Turns a terminal's byte stream into PC keys, either characters or scan codes. Feed passes each
 * byte to the handler of the current state, and escape sequences collect their parameters until a
 * final byte lets Finish choose the key. A lone ESC looks like the start of a sequence, so it is
 * held until another byte comes or the owner calls QuietTimePassed. Sequences that are well formed
 * but not known are swallowed whole, so their bytes do not turn up as typed characters.
 */
#include "localscreen/key_decoder.h"

#include <optional>
#include <string_view>

#include "platform/ascii_case.h"

namespace {

constexpr std::uint8_t EscapeCode = 27;

namespace Scan {
constexpr std::uint8_t CtrlAt = 0x03;
constexpr std::uint8_t ShiftTab = 0x0F;
constexpr std::uint8_t Home = 0x47;
constexpr std::uint8_t Up = 0x48;
constexpr std::uint8_t PageUp = 0x49;
constexpr std::uint8_t Left = 0x4B;
constexpr std::uint8_t Right = 0x4D;
constexpr std::uint8_t End = 0x4F;
constexpr std::uint8_t Down = 0x50;
constexpr std::uint8_t PageDown = 0x51;
constexpr std::uint8_t Insert = 0x52;
constexpr std::uint8_t Delete = 0x53;
constexpr std::uint8_t F11 = 0x85;
constexpr std::uint8_t F12 = 0x86;
}  // namespace Scan

// Numbers run from 1 to 10, with 1 giving F1 itself. F11 and F12 have codes of their own, since
// they do not follow F10.
std::uint8_t Function(int number) { return static_cast<std::uint8_t>(ScanCode::F1 + number - 1); }

// The scan code of Alt with a key, by the PC keyboard's rows.
std::optional<std::uint8_t> AltScan(std::uint8_t byte) {
  const char key = AsciiSmall(static_cast<char>(byte));
  struct Row {
    std::string_view Keys;
    std::uint8_t First;
  };
  // Scan codes rise by one along a row, so First plus the position gives the key: 'e' is at
  // position 2 of the first row, giving 0x10 + 2 = 0x12.
  constexpr Row rows[] = {{"qwertyuiop", 0x10}, {"asdfghjkl", 0x1E}, {"zxcvbnm", 0x2C}, {"1234567890-=", 0x78}};
  for (const Row& row : rows) {
    const std::size_t at = row.Keys.find(key);
    if (at != std::string_view::npos) return static_cast<std::uint8_t>(row.First + at);
  }
  return std::nullopt;
}

// The keys of ESC [ n ~.
std::optional<std::uint8_t> TildeScan(int number) {
  switch (number) {
    case 1:
    case 7: return Scan::Home;
    case 2: return Scan::Insert;
    case 3: return Scan::Delete;
    case 4:
    case 8: return Scan::End;
    case 5: return Scan::PageUp;
    case 6: return Scan::PageDown;
    case 23: return Scan::F11;
    case 24: return Scan::F12;
    default: break;
  }
  // The terminal numbering has gaps at 16 and 22, hence the two offsets: 15 gives F5, 17 gives F6
  // and 21 gives F10. The gaps themselves give no key.
  if (number >= 11 && number <= 15) return Function(number - 10);
  if (number >= 17 && number <= 21) return Function(number - 11);
  return std::nullopt;
}

// The keys that end in a letter, after ESC [ or ESC O.
std::optional<std::uint8_t> LetterScan(std::uint8_t final) {
  switch (final) {
    case 'A': return Scan::Up;
    case 'B': return Scan::Down;
    case 'C': return Scan::Right;
    case 'D': return Scan::Left;
    case 'H': return Scan::Home;
    case 'F': return Scan::End;
    case 'P':
    case 'Q':
    case 'R':
    case 'S': return Function(final - 'P' + 1);
    default: return std::nullopt;
  }
}

// DEL and all bytes from 0x80 count too, so none of them can be a part or the end of a sequence.
bool IsControl(std::uint8_t byte) { return byte < 0x20 || byte >= 0x7F; }

}  // namespace

DecodedKeys KeyDecoder::Feed(std::uint8_t byte) {
  DecodedKeys keys;
  switch (state_) {
    case State::Ground: Ground(byte, keys); break;
    case State::Escape: EscapeByte(byte, keys); break;
    case State::Csi:
    case State::Ss3: SequenceByte(byte, keys); break;
    case State::LinuxFunction: LinuxFunctionByte(byte, keys); break;
  }
  return keys;
}

// To be called when no byte has followed for a while. It always ends in Ground, so a sequence cut
// off halfway cannot swallow keys typed later.
DecodedKeys KeyDecoder::QuietTimePassed() {
  DecodedKeys keys;
  if (state_ == State::Escape) keys.Add(CharacterKey(EscapeCode));
  // ESC O alone is what Alt-Shift-O sends; every other unfinished sequence goes.
  if (state_ == State::Ss3 && parameters_.Count() == 0 && !unknown_) keys.Add(ScanKey(*AltScan('O')));
  state_ = State::Ground;
  return keys;
}

void KeyDecoder::Ground(std::uint8_t byte, DecodedKeys& keys) {
  if (byte == EscapeCode) {
    state_ = State::Escape;
  } else if (byte == 0) {
    keys.Add(ScanKey(Scan::CtrlAt));
  } else {
    keys.Add(CharacterKey(byte));
  }
}

void KeyDecoder::EscapeByte(std::uint8_t byte, DecodedKeys& keys) {
  if (byte == '[' || byte == 'O') {
    state_ = byte == '[' ? State::Csi : State::Ss3;
    parameters_.Clear();
    unknown_ = false;
    return;
  }
  // The first ESC is now known to be a key, while the second may begin a sequence, so the state
  // stays at Escape.
  if (byte == EscapeCode) {
    keys.Add(CharacterKey(EscapeCode));
    return;
  }
  // Set before Ground is called, since Ground may itself move on to another state.
  state_ = State::Ground;
  // ESC followed by a control is two keys, so ESC CR gives both. A printable byte is read as Alt
  // with that key, and nothing is reported where the table has no such key.
  if (IsControl(byte)) {
    keys.Add(CharacterKey(EscapeCode));
    Ground(byte, keys);
  } else if (const auto scan = AltScan(byte)) {
    keys.Add(ScanKey(*scan));
  }
}

void KeyDecoder::SequenceByte(std::uint8_t byte, DecodedKeys& keys) {
  if (IsControl(byte)) {
    // Not a sequence after all: what came so far goes, the byte counts.
    state_ = State::Ground;
    // An ESC here starts a new sequence, because Ground puts the state back to Escape.
    Ground(byte, keys);
  } else if (byte >= '0' && byte <= '9') {
    parameters_.Digit(byte);
  } else if (byte == ';') {
    // The sequence is still read to its final byte, but unknown_ keeps it from giving a key.
    if (!parameters_.Separator()) unknown_ = true;
  } else if (byte < 0x40) {
    unknown_ = true;  // private markers and intermediates
  } else if (byte == '[' && state_ == State::Csi && parameters_.Count() == 0 && !unknown_) {
    state_ = State::LinuxFunction;
  } else {
    // Read before the state is reset, as Finish needs to know whether ESC [ or ESC O came first.
    const bool introducedByBracket = state_ == State::Csi;
    state_ = State::Ground;
    if (!unknown_) Finish(byte, introducedByBracket, keys);
  }
}

void KeyDecoder::LinuxFunctionByte(std::uint8_t byte, DecodedKeys& keys) {
  state_ = State::Ground;
  if (IsControl(byte)) {
    Ground(byte, keys);
  } else if (byte >= 'A' && byte <= 'E') {
    keys.Add(ScanKey(Function(byte - 'A' + 1)));
  }
}

// ESC [ 5 ~ gives PageUp, and ESC [ 1 ; 1 C gives Right. ESC [ 1 ; 5 C carries a modifier and
// gives nothing.
void KeyDecoder::Finish(std::uint8_t final, bool introducedByBracket, DecodedKeys& keys) {
  // A modifier (second parameter other than 1) makes another key: not ours.
  if (parameters_.Count() > 2 || (parameters_.Count() == 2 && parameters_[1] != 1)) return;
  std::optional<std::uint8_t> scan;
  if (final == '~' && introducedByBracket) {
    scan = TildeScan(parameters_[0]);
  } else if (final == 'Z' && introducedByBracket) {
    // Shift-Tab is accepted only in its bare form, ESC [ Z.
    if (parameters_.Count() == 0) scan = Scan::ShiftTab;
  } else if (parameters_[0] <= 1) {
    // A first parameter above 1 rules out the letter keys, so ESC [ 2 A gives nothing.
    scan = LetterScan(final);
  }
  if (scan) keys.Add(ScanKey(*scan));
}
