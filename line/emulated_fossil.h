#pragma once

// The FOSSIL driver the door finds on Linux. Each port COM1-COM4 is the
// channel its setting FOSSIL_COMn names, opened when the port is first
// initialised; see the README for the settings.

#include <array>
#include <chrono>
#include <cstdint>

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

  explicit EmulatedFossil(EmulatedFossilOptions options = {}) : options_(options) {}

  void Interrupt14(FossilRegisters& registers) override;
  FossilWaitSet WaitDescriptors(std::uint16_t port) override;

  void Release();
  std::uint64_t WriteCalls(std::uint16_t port) const;

 private:
  LineChannel* ChannelOf(std::uint16_t port);
  void Initialise(FossilRegisters& registers);
  void ReportStatus(FossilRegisters& registers, const LineChannel& channel) const;
  bool Attach(std::uint16_t port);

  EmulatedFossilOptions options_;
  std::array<LineChannel, PortCount> channels_;
  std::array<int, PortCount> flowControl_{-1, -1, -1, -1};  // asked for before the port opened
};

// Installs the driver for the run; its output is flushed at every end.
void InstallEmulatedFossil(EmulatedFossilOptions options = {});

// For an end that comes before the port was opened: the descriptors that the
// port's setting would make the caller's line (standard input and output, an
// inherited descriptor) count as the line from now on, so that console text
// and the local screen keep off them, unless no keys could come from them.
// Nothing is opened or changed.
void MarkLineOfPort(std::uint16_t port);
void MarkStandardStreamsAsLine();
