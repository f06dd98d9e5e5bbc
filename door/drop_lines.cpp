/*
 * Turns the text lines of a drop file into values the session can hold. A reader first fills its
 * array through ReadTrimmedLines, then passes single lines to the number helpers, which differ in
 * what they do with a value out of range: wrap, clamp or refuse. TakePort and TakeNodeNumber write
 * to Session themselves and leave it as it was when the line makes no sense.
 */
#include "door/drop_lines.h"

#include <algorithm>
#include <cerrno>
#include <limits>

#include "door/debug_log.h"
#include "platform/decimal.h"
#include "platform/dos_errors.h"
#include "platform/runtime.h"
#include "platform/text_file.h"
#include "session/session.h"
#include "session/text_ops.h"

namespace {

constexpr std::uint32_t SmallNumberLimit = (1u << 20) - 1;

bool Holds(const Text255& line, std::string_view text) { return line.View().find(text) != std::string_view::npos; }

}  // namespace

void ReadTrimmedLines(std::string_view path, const Text255& readingNote, std::span<Text255> lines) {
  TextFile file;
  // errno is read at once, before the log or another file call can replace it.
  if (!file.Open(path)) RunError(DosCodeFromErrno(errno, FileAction::Open));
  LogDebug(readingNote);
  for (Text255& line : lines) line = file.ReadLine();
  file.Close();
  for (Text255& line : lines) line = TrimLeft(TrimRight(line));
}

// Wraps instead of clamping: 70000 becomes 4464 and 65535 becomes -1. Text that is no number gives
// 0.
std::int16_t LowSixteenBits(const Text255& text) {
  const std::optional<Decimal> number = ParseDecimal(text.View());
  if (!number) return 0;
  const auto bits = number->Negative ? static_cast<std::uint16_t>(0u - number->LowBits) : number->LowBits;
  return static_cast<std::int16_t>(bits);
}

namespace {

std::int16_t HeldDividedBy(const Text255& text, std::int64_t divisor) {
  const std::optional<Decimal> number = ParseDecimal(text.View());
  if (!number) return 0;
  const std::int64_t magnitude = number->Magnitude;
  // Divides before clamping, so 2,400,000 seconds become 40,000 minutes and are then held at
  // 32,767. The division drops the remainder: 59 seconds are 0 minutes.
  const std::int64_t value = (number->Negative ? -magnitude : magnitude) / divisor;
  return static_cast<std::int16_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int16_t>::min(),
                                                            std::numeric_limits<std::int16_t>::max()));
}

}  // namespace

std::int16_t HeldToSixteenBits(const Text255& text) { return HeldDividedBy(text, 1); }

std::int16_t HeldMinutesOfSeconds(const Text255& text) { return HeldDividedBy(text, 60); }

// Accepts 0 to 1,048,575; anything else is empty, leaving the fallback to the caller.
std::optional<std::int32_t> SmallNumber(const Text255& text) {
  const std::optional<Decimal> number = ParseDecimal(text.View());
  if (!number || number->Negative || number->Magnitude > SmallNumberLimit) return std::nullopt;
  return static_cast<std::int32_t>(number->Magnitude);
}

void TakePort(const Text255& line) {
  if (Holds(line, "COM0")) {
    Session.LocalMode = true;
    return;
  }
  constexpr std::string_view Ports[] = {"COM1", "COM2", "COM3", "COM4"};
  // The name may stand anywhere in the line, and ComPort counts from zero: COM2 is stored as 1.
  for (std::uint8_t port = 0; port < 4; ++port) {
    if (Holds(line, Ports[port])) {
      Session.LocalMode = false;
      Session.ComPort = port;
      return;
    }
  }
}

void TakeNodeNumber(const Text255& line) {
  const std::optional<std::int32_t> node = SmallNumber(line);
  if (!node || *node < 1 || *node > 99) return;
  // Always two digits, so node 7 becomes "07"; the range check above guarantees that they suffice.
  const char digits[] = {static_cast<char>('0' + *node / 10), static_cast<char>('0' + *node % 10)};
  Session.LineNumber = std::string_view(digits, 2);
}

Text255 ConfiguredBoardName() {
  TextFile file;
  // No configuration file in the current directory means an empty name, not an error.
  if (!file.Open("Valdrek.cfg")) return {};
  Text255 name = file.ReadLine();
  file.Close();
  return name;
}
