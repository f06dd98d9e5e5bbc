#pragma once

// The FOSSIL driver the door finds on Linux. Each port COM1-COM4 is the
// channel its setting FOSSIL_COMn names (or --line, or the drop file's
// handle), opened when the port is first initialised; see the README for
// the settings.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "line/call_line.h"
#include "line/fossil_driver.h"
#include "line/line_channel.h"

struct EmulatedFossilOptions {
  // A line that takes nothing at all for this long makes a send time out.
  std::chrono::milliseconds SendTimeout{30000};
  // At the end, pending output gets this long without progress, then is given up.
  std::chrono::milliseconds EndFlushLimit{3000};
};

class EmulatedFossil final : public FossilDriver {
 public:
  static constexpr std::uint16_t PortCount = 4;

  // line: --line SETTING, which comes before FOSSIL_COMn.
  explicit EmulatedFossil(EmulatedFossilOptions options = {}, std::optional<std::string> line = std::nullopt)
      : options_(options), lines_{std::move(line), std::nullopt} {}

  void Interrupt14(FossilRegisters& registers) override;
  FossilWaitSet WaitDescriptors(std::uint16_t port) override;

  void Release();
  std::uint64_t WriteCalls(std::uint16_t port) const;

  // The handle of the drop file read, for the ports opened after; none when
  // it hands over none.
  void HandOver(std::optional<DropFileLine> line) { lines_.DropFile = std::move(line); }
  const LineSources& Lines() const { return lines_; }

 private:
  LineChannel* ChannelOf(std::uint16_t port);
  void Initialise(FossilRegisters& registers);
  void ReportStatus(FossilRegisters& registers, const LineChannel& channel) const;
  bool Attach(std::uint16_t port);

  EmulatedFossilOptions options_;
  LineSources lines_;
  std::array<LineChannel, PortCount> channels_;
  std::array<int, PortCount> flowControl_{-1, -1, -1, -1};  // asked for before the port opened
};

// Installs the driver for the run; its output is flushed at every end.
void InstallEmulatedFossil(EmulatedFossilOptions options = {}, std::optional<std::string> line = std::nullopt);

// The installed driver's HandOver.
void HandOverDropFileLine(std::optional<DropFileLine> line);

// For an end that comes before the port was opened: the descriptors that the
// port's setting would make the caller's line (standard input and output, an
// inherited descriptor) count as the line from now on, so that console text
// and the local screen keep off them, unless no keys could come from them.
// The drop file's handle is the one it hands over read once more. Nothing is
// opened or changed.
void MarkLineOfPort(std::uint16_t port, std::optional<DropFileLine> dropFileLine);
void MarkStandardStreamsAsLine();
