#include "door/dropfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <string_view>

#include "door/debug_log.h"
#include "door/file_ops.h"
#include "door/termination.h"
#include "platform/decimal.h"
#include "platform/dos_errors.h"
#include "platform/one_based.h"
#include "platform/runtime.h"
#include "platform/text_file.h"
#include "session/session.h"
#include "session/text_ops.h"
#include "terminal/status_line.h"

namespace {

constexpr std::string_view DropFileName = "dorinfo1.def";

using DropLines = OneBased<Text255, 12>;

DropLines ReadTrimmedLines() {
  TextFile file;
  if (!file.Open(DropFileName)) RunError(DosCodeFromErrno(errno, FileAction::Open));
  LogDebug("Reading Dorinfo");
  DropLines lines;
  for (Text255& line : lines) line = file.ReadLine();
  file.Close();
  for (Text255& line : lines) line = TrimLeft(TrimRight(line));
  return lines;
}

std::int16_t LowSixteenBits(const Text255& text) {
  const std::optional<Decimal> number = ParseDecimal(text.View());
  if (!number) return 0;
  const auto bits = number->Negative ? static_cast<std::uint16_t>(0u - number->LowBits) : number->LowBits;
  return static_cast<std::int16_t>(bits);
}

// A sysop's 99999 minutes stay a long time rather than wrap into a negative count.
std::int16_t HeldToSixteenBits(const Text255& text) {
  const std::optional<Decimal> number = ParseDecimal(text.View());
  if (!number) return 0;
  const std::int64_t magnitude = number->Magnitude;
  const std::int64_t value = number->Negative ? -magnitude : magnitude;
  return static_cast<std::int16_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int16_t>::min(),
                                                            std::numeric_limits<std::int16_t>::max()));
}

bool Holds(const Text255& line, std::string_view text) { return line.View().find(text) != std::string_view::npos; }

// The first port name found anywhere in the line decides; none leaves the port as it was.
DropFilePort PortNamedIn(const Text255& line, DropFilePort port) {
  if (Holds(line, "COM0")) return {true, port.ComPort};
  constexpr std::string_view Ports[] = {"COM1", "COM2", "COM3", "COM4"};
  for (std::uint8_t number = 0; number < 4; ++number) {
    if (Holds(line, Ports[number])) return {false, number};
  }
  return port;
}

void TakePort(const Text255& line) {
  const DropFilePort port = PortNamedIn(line, {Session.LocalMode, Session.ComPort});
  Session.LocalMode = port.Local;
  Session.ComPort = port.ComPort;
}

Text255 SysopNameOf(const Text255& first, const Text255& last) {
  if (last.Empty()) return ProperCase(first);
  return ProperCase(first + " " + last);
}

}  // namespace

void GetDorinfo() {
  LogDebug("Searching For " + Text255(DropFileName));
  if (!FileExists(DropFileName)) {
    LogDebug("Could not find " + Text255(DropFileName));
    EndProgram(ExitReason::DropFileMissing);
  }
  const DropLines lines = ReadTrimmedLines();
  Session.BoardName = UpperCase(lines[1]);
  Session.SysopName = SysopNameOf(lines[2], lines[3]);
  TakePort(lines[4]);
  Session.BaudText = lines[5];
  Session.GraphicsMode = lines[10] == "0" ? 0 : 1;
  Session.SecurityLevel = LowSixteenBits(lines[11]);
  Session.MinutesLeft = HeldToSixteenBits(lines[12]);
  LogDebug("Assigning Online Message Name for RA 1.xx");
  LogDebug("Message name = ");
  LogDebug("GetDorinfo completed successfully!");
  BuildStatusPages();
}

std::optional<DropFilePort> PeekDropFilePort() {
  TextFile file;
  if (!file.Open(DropFileName)) return std::nullopt;
  constexpr int PortLine = 4;
  Text255 line;
  for (int number = 1; number <= PortLine; ++number) line = file.ReadLine();
  return PortNamedIn(line, {});
}
