/*
 * Builds the clock texts and cuts, pads or shortens status fields, returning a new text each time.
 * TimeText and DateText each ask the clock once, so the parts of one text belong to the same
 * reading, and AppendTwoDigits keeps each part two characters wide.
 */
#include "session/format.h"

#include <string_view>

#include "platform/clock.h"

namespace {

void AppendTwoDigits(PString<8>& text, unsigned value) {
  // The remainder keeps the tens to one digit: 7 gives 07 and 123 gives 23.
  text.Append(static_cast<char>('0' + value / 10 % 10));
  text.Append(static_cast<char>('0' + value % 10));
}

}  // namespace

PString<8> TimeText() {
  const TimeOfDay now = CurrentClock().Time();
  PString<8> text;
  AppendTwoDigits(text, now.Hour);
  text.Append(':');
  AppendTwoDigits(text, now.Minute);
  text.Append(':');
  AppendTwoDigits(text, now.Second);
  return text;
}

PString<8> DateText() {
  const CalendarDate today = CurrentClock().Date();
  PString<8> text;
  AppendTwoDigits(text, today.Month);
  text.Append('-');
  AppendTwoDigits(text, today.Day);
  text.Append('-');
  AppendTwoDigits(text, today.Year % 100u);
  return text;
}

Text255 LeftPart(const Text255& text, int count) {
  // Without this test a negative count would turn into a huge size_t and take the whole text.
  if (count <= 0) return {};
  return Text255(text.View().substr(0, static_cast<std::size_t>(count)));
}

Text255 PadRight(const Text255& text, int width) {
  if (width <= 0) return {};
  const auto field = static_cast<std::size_t>(width);
  // A longer text is cut, so the result fits the column either way: width 5 turns "abcdefg" into
  // "abcde".
  if (text.Length() >= field) return Text255(text.View().substr(0, field));
  Text255 padded = text;
  while (padded.Length() < field && padded.Length() < Text255::MaxLength) padded.Append(' ');
  return padded;
}

Text255 FirstWords(const Text255& text, int count) {
  std::string_view rest = text.View();
  Text255 result;
  for (int taken = 0; taken < count && !rest.empty(); ++taken) {
    const std::size_t blank = rest.find(' ');
    // Each single blank ends a word, so two blanks in a row enclose an empty one that counts too.
    // Without a blank left, find gives npos and substr takes all the rest.
    result.Append(rest.substr(0, blank));
    result.Append(' ');
    rest = blank == std::string_view::npos ? std::string_view{} : rest.substr(blank + 1);
  }
  // The blank appended last goes again.
  result.Truncate(result.Empty() ? 0 : result.Length() - 1);
  return result;
}
