#include "line/line_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/caller_line.h"
#include "platform/runtime.h"

namespace {

using std::chrono::steady_clock;

constexpr short HangupEvents = POLLHUP | POLLERR | POLLNVAL;

// The descriptor's flags before the driver made it non-blocking, or -1.
int MakeNonBlocking(int descriptor) {
  const int flags = fcntl(descriptor, F_GETFL);
  if (flags >= 0) fcntl(descriptor, F_SETFL, flags | O_NONBLOCK);
  return flags;
}

void RestoreFlags(int descriptor, int flags) {
  if (descriptor >= 0 && flags >= 0) fcntl(descriptor, F_SETFL, flags);
}

int MillisecondsUntil(steady_clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - steady_clock::now());
  return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, 60000));
}

bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

}  // namespace

LineChannel::~LineChannel() {
  if (!attached_) return;
  if (owned_) {
    close(input_);
    return;
  }
  GiveBackModes();
}

void LineChannel::Attach(const OpenedLine& line, bool telnet, bool utf8) {
  input_ = line.Input;
  output_ = line.Output;
  owned_ = line.Owned;
  serial_ = line.Serial;
  modemLines_ = line.ModemLines;
  // Non-blocking, so that no read or write can hold the door; an inherited
  // terminal raw, so that keys come one by one, unechoed, and Ctrl-C is a key.
  // The BBS's own flags and modes come back at the end.
  inputFlags_ = MakeNonBlocking(input_);
  if (output_ != input_) outputFlags_ = MakeNonBlocking(output_);
  if (!owned_) {
    inputModes_.Change(input_, MakeRawLine);
    if (!SameFile(output_, input_)) outputModes_.Change(output_, MakeRawLine);
  }
  telnet_ = telnet;
  encoder_ = LineEncoder(telnet, utf8);
  attached_ = true;
  if (telnet_) {
    const std::string_view offers = telnetFilter_.Open();
    Append(reinterpret_cast<const std::uint8_t*>(offers.data()), offers.size());
    Drain(std::chrono::milliseconds(0));
  }
}

bool LineChannel::Send(std::uint8_t character, std::chrono::milliseconds stallLimit) {
  if (lost_) return true;
  sentSinceLook_ = true;
  if (!HasRoom() && !Drain(stallLimit)) return false;
  Encode(character);
  return HasRoom() || Drain(stallLimit);
}

bool LineChannel::Flush(std::chrono::milliseconds stallLimit) {
  sentSinceLook_ = false;
  std::uint8_t held[LineEncoder::MaxOutput];
  const std::size_t count = encoder_.Release(held);
  if (!lost_) Append(held, count);
  return Drain(stallLimit);
}

void LineChannel::Poll() { Update(!sentSinceLook_ || ++requestsSinceLook_ >= RequestsPerLookWhileSending); }

void LineChannel::Update(bool look) {
  if (lost_) return;
  if (HangupReceived()) {
    Hangup();
    return;
  }
  if (look) {
    sentSinceLook_ = false;
    requestsSinceLook_ = 0;
    pollfd watched[2] = {{input_, POLLIN, 0}, {output_, 0, 0}};
    if (poll(watched, output_ == input_ ? 1 : 2, 0) < 0) return;  // interrupted: the next request asks again
    if (watched[0].revents & POLLIN) ReadWaiting();
    if ((watched[0].revents | watched[1].revents) & HangupEvents) Hangup();
    int lines = 0;
    if (!lost_ && modemLines_ && ioctl(input_, TIOCMGET, &lines) == 0 && (lines & TIOCM_CAR) == 0) Hangup();
  }
  // Room is made here only for a buffer a stalled send left full.
  if (!lost_ && !HasRoom()) Drain(std::chrono::milliseconds(0));
}

std::optional<std::uint8_t> LineChannel::Receive() {
  while (inputCount_ == 0 && !lost_) {
    pollfd watched[2] = {{input_, POLLIN, 0}, {output_, 0, 0}};
    if (poll(watched, output_ == input_ ? 1 : 2, -1) < 0 && errno == EINTR) ActOnSignals();
    Update(true);
  }
  if (inputCount_ == 0) return std::nullopt;
  const std::uint8_t character = inputQueue_[inputHead_];
  inputHead_ = (inputHead_ + 1) % InputCapacity;
  --inputCount_;
  return character;
}

bool LineChannel::LineQueueEmpty() const {
  // TIOCOUTQ is SIOCOUTQ for a socket: bytes its peer has not read yet (TCP: not acknowledged).
  int queued = 0;
  return lost_ || ioctl(output_, TIOCOUTQ, &queued) != 0 || queued <= 0;
}

void LineChannel::SetFlowControl(std::uint8_t mode) {
  if (serial_) SetSerialFlowControl(input_, mode);
}

FossilWaitSet LineChannel::WaitSet() const {
  FossilWaitSet set;
  set.Descriptors[set.Count++] = {input_, POLLIN, 0};
  if (output_ != input_) set.Descriptors[set.Count++] = {output_, 0, 0};
  return set;
}

void LineChannel::Release(std::chrono::milliseconds stallLimit) {
  if (!attached_) return;
  // A line that already stalled gets one last try, no wait.
  releasing_ = true;
  Flush(stalled_ ? std::chrono::milliseconds(0) : stallLimit);
  if (!owned_) GiveBackModes();
}

void LineChannel::GiveBackModes() {
  outputModes_.Restore();
  inputModes_.Restore();
  RestoreFlags(output_, outputFlags_);
  RestoreFlags(input_, inputFlags_);
  outputFlags_ = inputFlags_ = -1;
}

void LineChannel::Append(const std::uint8_t* bytes, std::size_t count) {
  if (count > Room()) return;
  if (count > OutputCapacity - end_) {
    std::memmove(outputBuffer_.data(), outputBuffer_.data() + start_, Pending());
    end_ -= start_;
    start_ = 0;
  }
  std::memcpy(outputBuffer_.data() + end_, bytes, count);
  end_ += count;
}

void LineChannel::Encode(std::uint8_t character) {
  std::uint8_t coded[LineEncoder::MaxOutput];
  Append(coded, encoder_.Encode(character, coded));
}

// Writes until nothing is left; false when the line took nothing for the
// whole stall limit. A line that is gone drops what it holds.
bool LineChannel::Drain(std::chrono::milliseconds stallLimit) {
  auto lastProgress = steady_clock::now();
  while (Pending() > 0 && !lost_) {
    const ssize_t written = write(output_, outputBuffer_.data() + start_, Pending());
    ++writeCalls_;
    if (written > 0) {
      start_ += static_cast<std::size_t>(written);
      lastProgress = steady_clock::now();
      stalled_ = false;
      continue;
    }
    if (written < 0 && errno == EINTR) {
      ActOnSignals();
      continue;
    }
    if (written < 0 && WouldBlock(errno)) {
      if (!WaitWritable(lastProgress + stallLimit)) {
        stalled_ = true;
        return false;
      }
      continue;
    }
    Hangup();  // EPIPE, ECONNRESET, EIO: the other end is gone
  }
  if (Pending() == 0) start_ = end_ = 0;
  return true;
}

// True when the line can take more or is gone; false at the deadline.
bool LineChannel::WaitWritable(steady_clock::time_point deadline) {
  while (!lost_) {
    const int timeout = MillisecondsUntil(deadline);
    if (timeout == 0) return false;
    pollfd watched{output_, POLLOUT, 0};
    const int ready = poll(&watched, 1, timeout);
    if (ready < 0 && errno == EINTR) {
      ActOnSignals();
      continue;
    }
    if (ready < 0) {
      Hangup();
      break;
    }
    if (watched.revents & HangupEvents) {
      Hangup();
      break;
    }
    if (watched.revents & POLLOUT) return true;
  }
  return true;
}

void LineChannel::ReadWaiting() {
  std::uint8_t received[512];
  const std::size_t room = std::min(sizeof received, InputCapacity - inputCount_);
  if (room == 0) return;
  const ssize_t count = read(input_, received, room);
  if (count < 0 && (WouldBlock(errno) || errno == EINTR)) return;
  if (count <= 0) {
    Hangup();  // end of file, or the device failed
    return;
  }
  for (ssize_t index = 0; index < count; ++index) Take(received[index]);
}

void LineChannel::Take(std::uint8_t byte) {
  std::uint8_t data = byte;
  if (telnet_) {
    const TelnetInput input = telnetFilter_.Take(byte);
    if (input.ReplyLength > 0 && Room() >= input.ReplyLength) Append(input.Reply.data(), input.ReplyLength);
    if (!input.HasData) return;
    data = input.Data;
  }
  inputQueue_[(inputHead_ + inputCount_) % InputCapacity] = data;
  ++inputCount_;
}

// A stop signal ends the door at once, except while it is already ending:
// the end's own report must not be cut short.
void LineChannel::ActOnSignals() {
  if (HangupReceived()) Hangup();
  if (!releasing_) ActOnStopSignal();
}

void LineChannel::Hangup() {
  lost_ = true;
  start_ = end_ = 0;
}
