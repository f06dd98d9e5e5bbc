/*
 * Answers interrupt 14h calls from LineChannels, one per port, by reading the function from AH and
 * the port from DX and writing results back into the registers. A port must be initialised first:
 * Initialise calls Attach, which chooses the setting, opens it and claims it as the caller's line.
 * Later calls reach the channel through ChannelOf. One process-wide driver serves the functions at
 * the end, two of which can also mark a line that was never opened.
 */
#include "line/emulated_fossil.h"

#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "line/channel_setting.h"
#include "line/line_open.h"
#include "platform/caller_line.h"
#include "platform/console.h"
#include "platform/release.h"

namespace {

// InstallFossilDriver is given a reference to this object, so it must stay in place for as long as
// the driver is installed.
std::optional<EmulatedFossil> installed;

void ReleaseInstalled() {
  if (installed) installed->Release();
}

// Adds to AH instead of replacing it, so it has to follow ReportStatus, which sets AH afresh: 0x20
// becomes 0xA0.
void SetTimedOut(FossilRegisters& registers) {
  registers.SetAH(static_cast<std::uint8_t>(registers.AH() | FossilStatus::TimedOut));
}

// The sysop's console and local screen must not end up on the caller's screen.
void ClaimCallerLine(const OpenedLine& line) {
  SetCallerLine(line.Input, line.Output);
  if (IsCallerLine(STDOUT_FILENO)) MoveConsoleToStandardError();
}

// Keys can come from a socket, a pipe or a terminal; a file or /dev/null is
// at its end before it starts, and no caller is there.
bool CanBringKeys(int descriptor) {
  struct stat status {};
  if (fstat(descriptor, &status) != 0) return false;
  return S_ISSOCK(status.st_mode) || S_ISFIFO(status.st_mode) || isatty(descriptor);
}

void MarkInheritedLine(const ChannelSetting& setting) {
  // Only these kinds are inherited; opening them looks at the descriptors and changes nothing.
  if (setting.Kind != ChannelKind::Stdio && setting.Kind != ChannelKind::Descriptor) return;
  const OpenedLine line = OpenLine(setting);
  if (line.Error.empty() && CanBringKeys(line.Input)) ClaimCallerLine(line);
}

}  // namespace

void EmulatedFossil::Interrupt14(FossilRegisters& registers) {
  const std::uint8_t function = registers.AH();
  if (function == FossilFunction::Initialise || function == FossilFunction::InitialiseExtended) {
    Initialise(registers);
    return;
  }
  // Handled before the open-port check, because the mode may be asked for early; it is kept here
  // and Attach applies it once the port opens.
  if (function == FossilFunction::FlowControl && registers.DX < PortCount) {
    flowControl_[registers.DX] = registers.AL();
    if (channels_[registers.DX].Attached()) channels_[registers.DX].SetFlowControl(registers.AL());
    return;
  }
  // Any other call on a port that is not open is left unanswered.
  LineChannel* const channel = ChannelOf(registers.DX);
  if (channel == nullptr) return;
  switch (function) {
    case FossilFunction::Transmit: {
      const bool sent = channel->Send(registers.AL(), options_.SendTimeout);
      ReportStatus(registers, *channel);
      if (!sent) SetTimedOut(registers);
      return;
    }
    case FossilFunction::Receive: {
      const std::optional<std::uint8_t> character = channel->Receive();
      // The character 0x41 gives AX 0x0041. Receive waits until a byte comes or the line is lost,
      // so an empty result means a lost line and gives AX 0x8000.
      registers.AX = character ? *character : 0;
      if (!character) SetTimedOut(registers);
      return;
    }
    case FossilFunction::Status:
      // Looks at the line first, so that the input and carrier bits reported are not stale.
      channel->Poll();
      ReportStatus(registers, *channel);
      return;
    case FossilFunction::FlushOutput: {
      const bool sent = channel->Flush(options_.SendTimeout);
      ReportStatus(registers, *channel);
      if (!sent) SetTimedOut(registers);
      return;
    }
    default: return;
  }
}

FossilWaitSet EmulatedFossil::WaitDescriptors(std::uint16_t port) {
  LineChannel* const channel = ChannelOf(port);
  return channel == nullptr ? FossilWaitSet{} : channel->WaitSet();
}

void EmulatedFossil::Release() {
  for (LineChannel& channel : channels_) channel.Release(options_.EndFlushLimit);
}

std::uint64_t EmulatedFossil::WriteCalls(std::uint16_t port) const {
  return port < PortCount ? channels_[port].WriteCalls() : 0;
}

// The range test comes first, since DX is whatever the caller put there and would index past the
// array.
LineChannel* EmulatedFossil::ChannelOf(std::uint16_t port) {
  if (port >= PortCount || !channels_[port].Attached()) return nullptr;
  return &channels_[port];
}

// The driver itself always answers; a port answers once its channel is open.
void EmulatedFossil::Initialise(FossilRegisters& registers) {
  const std::uint16_t port = registers.DX;
  // The order of the tests matters: the probe opens nothing, and an attached port is answered
  // without being opened again. When Attach fails, AX stays as it was, which tells the caller that
  // nobody answered.
  if (port == FossilProbePort || (port < PortCount && (channels_[port].Attached() || Attach(port)))) {
    registers.AX = FossilSignature;
  }
}

// With input waiting, room, an empty transmitter and carrier, AH is 0x61 and AL is 0x88.
void EmulatedFossil::ReportStatus(FossilRegisters& registers, const LineChannel& channel) const {
  std::uint8_t line = 0;
  if (channel.InputWaiting()) line |= FossilStatus::InputWaiting;
  if (channel.HasRoom()) line |= FossilStatus::TransmitRoom;
  if (channel.TransmitEmpty()) line |= FossilStatus::TransmitEmpty;
  std::uint8_t modem = FossilStatus::AlwaysSet;
  if (channel.Carrier()) modem |= FossilStatus::CarrierDetect;
  registers.SetAH(line);
  registers.SetAL(modem);
}

// On failure the channel is left untouched, so a later initialisation of the port tries again from
// the start.
bool EmulatedFossil::Attach(std::uint16_t port) {
  const ChosenLine chosen = ChooseLine(port, lines_);
  const ParsedChannelSetting& parsed = chosen.Parsed;
  if (!parsed.Setting) {
    ConsoleLine(chosen.Source + ": " + parsed.Error);
    return false;
  }
  const OpenedLine line = OpenLine(*parsed.Setting);
  if (!line.Error.empty()) {
    ConsoleLine(chosen.Source + ": " + line.Error);
    return false;
  }
  // Claimed before the channel attaches, because attaching with telnet already writes to the line,
  // and console text must be off it by then.
  ClaimCallerLine(line);
  LineChannel& channel = channels_[port];
  channel.Attach(line, parsed.Setting->Telnet, parsed.Setting->Utf8);
  // -1 means no mode was asked for; 0 is a real request and is passed on.
  if (flowControl_[port] >= 0) channel.SetFlowControl(static_cast<std::uint8_t>(flowControl_[port]));
  return true;
}

void InstallEmulatedFossil(EmulatedFossilOptions options, std::optional<std::string> line) {
  // A second call keeps the first driver with its open ports, and the options and line it was
  // given are ignored.
  if (!installed) installed.emplace(options, std::move(line));
  InstallFossilDriver(*installed);
  AtRelease(ReleaseInstalled);
}

void HandOverDropFileLine(std::optional<DropFileLine> line) {
  if (installed) installed->HandOver(std::move(line));
}

void MarkLineOfPort(std::uint16_t port, std::optional<DropFileLine> dropFileLine) {
  // Built apart from the driver's own sources, so the handle passed here does not change what a
  // later Attach would choose.
  LineSources lines{installed ? installed->Lines().CommandLine : std::nullopt, std::move(dropFileLine)};
  const ParsedChannelSetting parsed = ChooseLine(port, lines).Parsed;
  if (parsed.Setting) MarkInheritedLine(*parsed.Setting);
}

void MarkStandardStreamsAsLine() { MarkInheritedLine(ChannelSetting{}); }
