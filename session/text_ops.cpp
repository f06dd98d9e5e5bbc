/*
 * Each function builds a new text and leaves its argument unchanged; the trims remove blanks only,
 * not tabs.
 */
#include "session/text_ops.h"

#include <charconv>

#include "platform/ascii_case.h"

Text255 ProperCase(const Text255& text) {
  Text255 result;
  bool startsWord = true;
  for (const char character : text.View()) {
    result.Append(startsWord ? AsciiCapital(character) : AsciiSmall(character));
    // A hyphen starts a new word as a blank does: "NORTH-east side" becomes "North-East Side".
    startsWord = character == ' ' || character == '-';
  }
  return result;
}

Text255 UpperCase(const Text255& text) {
  Text255 result;
  for (const char character : text.View()) result.Append(AsciiCapital(character));
  return result;
}

Text255 TrimLeft(const Text255& text) {
  const std::size_t first = text.View().find_first_not_of(' ');
  // An empty or all-blank text has no first character to keep, and npos must not reach substr.
  return first == std::string_view::npos ? Text255{} : Text255(text.View().substr(first));
}

Text255 TrimRight(const Text255& text) {
  const std::size_t last = text.View().find_last_not_of(' ');
  return last == std::string_view::npos ? Text255{} : Text255(text.View().substr(0, last + 1));
}

PString<20> LongToText(std::int64_t number) {
  // The lowest 64-bit value needs 19 digits and a sign, exactly 20 characters, so to_chars always
  // has room.
  char digits[20];
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  return PString<20>(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}
