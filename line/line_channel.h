#pragma once

// One port's channel as the driver keeps it: a transmit buffer that goes out
// in large writes, a receive queue, and carrier as the channel shows it.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "line/fossil_driver.h"
#include "line/line_encoding.h"
#include "line/line_open.h"
#include "line/telnet.h"
#include "platform/terminal_modes.h"

class LineChannel {
 public:
  static constexpr std::size_t OutputCapacity = 4096;
  static constexpr std::size_t InputCapacity = 1024;

  LineChannel() = default;
  LineChannel(const LineChannel&) = delete;
  LineChannel& operator=(const LineChannel&) = delete;
  ~LineChannel();

  void Attach(const OpenedLine& line, bool telnet, bool utf8);
  bool Attached() const { return attached_; }

  // False when the channel took nothing for the stall limit: the send timed out.
  bool Send(std::uint8_t character, std::chrono::milliseconds stallLimit);
  bool Flush(std::chrono::milliseconds stallLimit);

  // Takes in what the channel has received and notices a hang-up; never
  // waits. The door asks for status before every character it sends, so
  // between sends and the next flush the line is looked at only every
  // RequestsPerLookWhileSending-th time; a failed write notices a hang-up at once.
  void Poll();
  static constexpr int RequestsPerLookWhileSending = 512;
  bool InputWaiting() const { return inputCount_ > 0; }
  // Waits for a character; none when the line is gone first.
  std::optional<std::uint8_t> Receive();

  bool Carrier() const { return !lost_; }
  bool HasRoom() const { return Room() >= LineEncoder::MaxOutput; }
  // Nothing held here, and nothing written still in the line's own queue
  // where the line can tell (a serial port, a socket; not a pipe).
  bool TransmitEmpty() const { return Pending() == 0 && LineQueueEmpty(); }

  void SetFlowControl(std::uint8_t mode);
  FossilWaitSet WaitSet() const;

  // At the end: what is left goes out within the limit, the descriptors get
  // their own flags and terminal modes back; the line itself stays open.
  void Release(std::chrono::milliseconds stallLimit);

  std::uint64_t WriteCalls() const { return writeCalls_; }

 private:
  std::size_t Pending() const { return end_ - start_; }
  bool LineQueueEmpty() const;
  std::size_t Room() const { return OutputCapacity - Pending(); }
  void Append(const std::uint8_t* bytes, std::size_t count);
  void Encode(std::uint8_t character);
  bool Drain(std::chrono::milliseconds stallLimit);
  bool WaitWritable(std::chrono::steady_clock::time_point deadline);
  void Update(bool look);
  void ReadWaiting();
  void Take(std::uint8_t byte);
  void ActOnSignals();
  void Hangup();
  void GiveBackModes();

  bool attached_ = false;
  int input_ = -1;
  int output_ = -1;
  bool owned_ = false;
  bool serial_ = false;
  bool modemLines_ = false;
  int inputFlags_ = -1;
  int outputFlags_ = -1;
  TerminalModes inputModes_;
  TerminalModes outputModes_;
  bool telnet_ = false;
  bool lost_ = false;
  bool stalled_ = false;
  bool releasing_ = false;
  bool sentSinceLook_ = false;
  int requestsSinceLook_ = 0;
  LineEncoder encoder_;
  TelnetFilter telnetFilter_;
  std::array<std::uint8_t, OutputCapacity> outputBuffer_{};
  std::size_t start_ = 0;
  std::size_t end_ = 0;
  std::array<std::uint8_t, InputCapacity> inputQueue_{};
  std::size_t inputHead_ = 0;
  std::size_t inputCount_ = 0;
  std::uint64_t writeCalls_ = 0;
};
