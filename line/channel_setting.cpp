/*
 * Turns the text of a setting, a channel and then options after commas, into a ChannelSetting or a
 * reason for refusing it. ParseChannelSetting collects the options first, then passes the setting
 * by value to ParseChannel, which picks the kind and leaves longer addresses to ParseTcp and
 * ParseSerial. Nothing is opened here. A refusal has an empty Setting, and that is what callers
 * test.
 */
#include "line/channel_setting.h"

#include <algorithm>
#include <array>
#include <limits>

#include "platform/ascii_case.h"
#include "platform/decimal.h"

namespace {

struct SerialSpeed {
  int Baud;
  speed_t Code;
};

constexpr std::array<SerialSpeed, 20> SerialSpeeds{
    {{300, B300},       {600, B600},         {1200, B1200},       {1800, B1800},       {2400, B2400},
     {4800, B4800},     {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
     {115200, B115200}, {230400, B230400},   {460800, B460800},   {500000, B500000},   {576000, B576000},
     {921600, B921600}, {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000}, {2000000, B2000000}}};

// 0 up to the largest int, with no plus sign; a minus sign is taken before zero only.
std::optional<int> DecimalNumber(std::string_view text) {
  if (text.starts_with('+')) return std::nullopt;
  const std::optional<Decimal> number = ParseDecimal(text);
  // Checked before the cast, which would otherwise turn 2147483648 into a negative int.
  if (!number || number->Magnitude > static_cast<std::uint32_t>(std::numeric_limits<int>::max())) return std::nullopt;
  if (number->Negative && number->Magnitude != 0) return std::nullopt;
  return static_cast<int>(number->Magnitude);
}

ParsedChannelSetting Refuse(std::string error) { return {std::nullopt, std::move(error)}; }

std::string Quoted(std::string_view text) { return '\'' + std::string(text) + '\''; }

// HOST:PORT, the host in brackets when it is an IPv6 address.
ParsedChannelSetting ParseTcp(std::string_view address, ChannelSetting setting) {
  std::string_view host, service;
  if (!address.empty() && address.front() == '[') {
    const std::size_t close = address.find(']');
    // In "[::1]:23" the bracket closes at index 4, so the host is the 3 characters from index 1
    // and the service starts at index 6. "[::1]" alone has no port and is refused.
    if (close == std::string_view::npos || close + 1 >= address.size() || address[close + 1] != ':') {
      return Refuse("bad TCP address " + Quoted(address));
    }
    host = address.substr(1, close - 1);
    service = address.substr(close + 2);
  } else {
    const std::size_t colon = address.rfind(':');
    if (colon == std::string_view::npos) return Refuse("no port in TCP address " + Quoted(address));
    host = address.substr(0, colon);
    service = address.substr(colon + 1);
  }
  if (host.empty() || service.empty()) return Refuse("bad TCP address " + Quoted(address));
  setting.Kind = ChannelKind::Tcp;
  setting.Host = host;
  setting.Service = service;
  return {setting, ""};
}

// The empty test matters because all_of is true of an empty range: without it a name ending in a
// colon would count as having a speed.
bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// DEVICE or DEVICE:BAUD; a device path may hold colons of its own
// (/dev/serial/by-path), so only digits after the last one are a speed.
ParsedChannelSetting ParseSerial(std::string_view rest, ChannelSetting setting) {
  setting.Kind = ChannelKind::Serial;
  const std::size_t colon = rest.rfind(':');
  // "/dev/ttyS0:9600" gives the device /dev/ttyS0 at 9600. In a path ending "0:1.0-port0" the text
  // after the last colon is not all digits, so the whole path is the device.
  if (colon != std::string_view::npos && AllDigits(rest.substr(colon + 1))) {
    const std::string_view speed = rest.substr(colon + 1);
    const std::optional<int> baud = DecimalNumber(speed);
    // Digits alone are not enough: 9601 is in no table row, and a number too large for an int
    // fails in DecimalNumber.
    if (!baud || !SerialSpeedCode(*baud)) return Refuse("bad serial speed " + Quoted(speed));
    setting.Baud = *baud;
    rest = rest.substr(0, colon);
  }
  // Both "serial:" and "serial::9600" end up here.
  if (rest.empty()) return Refuse("no serial device named");
  setting.Device = rest;
  return {setting, ""};
}

// Only the first colon ends the kind, so the rest may hold colons of its own.
ParsedChannelSetting ParseChannel(std::string_view channel, ChannelSetting setting) {
  const std::size_t colon = channel.find(':');
  const std::string_view kind = channel.substr(0, colon);
  const std::string_view rest = colon == std::string_view::npos ? std::string_view{} : channel.substr(colon + 1);
  // An empty channel keeps the options already read: ",telnet" is standard input and output with
  // telnet. "stdio:" with a colon is refused as unknown.
  if (channel.empty() || (SameIgnoringAsciiCase(kind, "stdio") && colon == std::string_view::npos))
    return {setting, ""};
  // Kind keeps its default here; ChooseLine puts the real descriptor in later, so FromDropFile
  // must be looked at before Kind.
  if (SameIgnoringAsciiCase(channel, "dropfile")) {
    setting.FromDropFile = true;
    return {setting, ""};
  }
  if (colon != std::string_view::npos && SameIgnoringAsciiCase(kind, "fd")) {
    const std::optional<int> descriptor = DecimalNumber(rest);
    if (!descriptor) return Refuse("bad descriptor number " + Quoted(rest));
    setting.Kind = ChannelKind::Descriptor;
    setting.Descriptor = *descriptor;
    return {setting, ""};
  }
  if (colon != std::string_view::npos && SameIgnoringAsciiCase(kind, "tcp")) return ParseTcp(rest, setting);
  if (colon != std::string_view::npos && SameIgnoringAsciiCase(kind, "serial")) return ParseSerial(rest, setting);
  return Refuse("unknown channel " + Quoted(channel));
}

}  // namespace

ParsedChannelSetting ParseChannelSetting(const char* value) {
  std::string_view text = value == nullptr ? std::string_view{} : std::string_view(value);
  ChannelSetting setting;
  const std::size_t comma = text.find(',');
  const std::string_view channel = text.substr(0, comma);
  std::string_view options = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
  // Runs once per comma, so a trailing comma, as in "stdio,", yields an empty option, which is
  // refused.
  while (comma != std::string_view::npos) {
    const std::size_t next = options.find(',');
    const std::string_view option = options.substr(0, next);
    if (SameIgnoringAsciiCase(option, "telnet")) {
      setting.Telnet = true;
    } else if (SameIgnoringAsciiCase(option, "plain")) {
      setting.Plain = true;
    } else if (SameIgnoringAsciiCase(option, "utf8")) {
      setting.Utf8 = true;
    } else {
      return Refuse("unknown option " + Quoted(option));
    }
    if (next == std::string_view::npos) break;
    options = options.substr(next + 1);
  }
  // Tested after the loop, so the order of the two options makes no difference.
  if (setting.Telnet && setting.Plain) return Refuse("both telnet and plain");
  return ParseChannel(channel, setting);
}

std::optional<int> ParseDescriptorNumber(std::string_view text) { return DecimalNumber(text); }

// Speeds outside the table, 0 included, have no code.
std::optional<speed_t> SerialSpeedCode(int baud) {
  for (const SerialSpeed& speed : SerialSpeeds) {
    if (speed.Baud == baud) return speed.Code;
  }
  return std::nullopt;
}
