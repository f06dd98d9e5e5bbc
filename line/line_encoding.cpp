#include "line/line_encoding.h"

#include <string_view>

#include "platform/cp437.h"

namespace {

constexpr std::string_view ClearSequence = "\x1B[2J";
// A Unicode terminal reads FF as a line feed and leaves the cursor after ESC[2J.
constexpr std::string_view ClearAndHome = "\x1B[H\x1B[2J";

constexpr std::uint8_t FormFeed = 12;
constexpr std::uint8_t TelnetIac = 255;

// The controls a terminal acts on; any other is shown as its picture, since
// codes such as SO or VT would upset a Unicode terminal.
bool IsPassedControl(std::uint8_t character) {
  switch (character) {
    case 0:
    case 7:
    case 8:
    case 9:
    case 10:
    case 13:
    case 27: return true;
    default: return false;
  }
}

std::size_t Copy(std::string_view text, std::uint8_t* out) {
  for (std::size_t index = 0; index < text.size(); ++index) out[index] = static_cast<std::uint8_t>(text[index]);
  return text.size();
}

}  // namespace

std::size_t LineEncoder::Encode(std::uint8_t character, std::uint8_t* out) {
  if (!utf8_) {
    out[0] = character;
    if (telnet_ && character == TelnetIac) {
      out[1] = TelnetIac;
      return 2;
    }
    return 1;
  }
  if (character == static_cast<std::uint8_t>(ClearSequence[held_])) {
    if (++held_ < ClearSequence.size()) return 0;
    held_ = 0;
    return Copy(ClearAndHome, out);
  }
  const std::size_t released = Release(out);
  if (character == static_cast<std::uint8_t>(ClearSequence[0])) {
    held_ = 1;
    return released;
  }
  return released + Glyph(character, out + released);
}

std::size_t LineEncoder::Release(std::uint8_t* out) {
  const std::size_t count = Copy(ClearSequence.substr(0, held_), out);
  held_ = 0;
  return count;
}

std::size_t LineEncoder::Glyph(std::uint8_t character, std::uint8_t* out) const {
  if (character == FormFeed) return Copy(ClearAndHome, out);
  if (IsPassedControl(character)) {
    out[0] = character;
    return 1;
  }
  return Cp437ToUtf8(character, out);
}
