#include "localscreen/keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstddef>

#include "localscreen/key_decoder.h"
#include "localscreen/local_terminal.h"

namespace {

using Moment = std::chrono::steady_clock::time_point;

// Codes read from the terminal and not yet taken by ReadKey.
class CodeQueue {
 public:
  bool Empty() const { return count_ == 0; }
  std::size_t Room() const { return codes_.size() - count_; }

  void Push(DosKey key) {
    Put(key.Code);
    if (key.Code == 0) Put(key.Scan);
  }

  std::uint8_t Pop() {
    const std::uint8_t code = codes_[first_];
    first_ = (first_ + 1) % codes_.size();
    --count_;
    return code;
  }

 private:
  void Put(std::uint8_t code) {
    codes_[(first_ + count_) % codes_.size()] = code;
    ++count_;
  }

  std::array<std::uint8_t, 256> codes_{};
  std::size_t first_ = 0;
  std::size_t count_ = 0;
};

KeyDecoder decoder;
CodeQueue queue;
Moment lastByte{};

void Push(const DecodedKeys& keys) {
  for (std::size_t index = 0; index < keys.Count; ++index) queue.Push(keys.Keys[index]);
}

bool Readable(int descriptor) {
  pollfd watched{descriptor, POLLIN, 0};
  return poll(&watched, 1, 0) > 0 && watched.revents != 0;
}

// Reads what the terminal has, as far as the queue has room for its keys
// (a byte makes at most two keys of two codes).
void ReadAvailable() {
  while (queue.Room() >= 4) {
    const int descriptor = LocalKeysDescriptor();
    if (descriptor < 0 || !Readable(descriptor)) return;
    std::array<std::uint8_t, 64> bytes{};
    const std::size_t want = std::min(bytes.size(), queue.Room() / 4);
    const ssize_t count = read(descriptor, bytes.data(), want);
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (count <= 0) {
      EndLocalKeys();  // end of input, or the terminal is gone
      return;
    }
    for (std::size_t index = 0; index < static_cast<std::size_t>(count); ++index) Push(decoder.Feed(bytes[index]));
    lastByte = std::chrono::steady_clock::now();
  }
}

int QuietMillisecondsLeft() {
  const auto passed = std::chrono::steady_clock::now() - lastByte;
  const auto left = std::chrono::milliseconds(EscapeQuietMilliseconds) -
                    std::chrono::duration_cast<std::chrono::milliseconds>(passed);
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

bool KeyPressed() {
  ReadAvailable();
  // With no more bytes to come, a held ESC is decided at once.
  if (decoder.Pending() && (LocalKeysDescriptor() < 0 || QuietMillisecondsLeft() == 0)) {
    Push(decoder.QuietTimePassed());
  }
  return !queue.Empty();
}

std::uint8_t ReadKey() {
  while (!KeyPressed()) {
    const KeyboardWait wait = KeyboardWaitFor();
    if (wait.Descriptor < 0) return 0;
    pollfd watched{wait.Descriptor, POLLIN, 0};
    poll(&watched, 1, wait.MaxMilliseconds);
  }
  return queue.Pop();
}

KeyboardWait KeyboardWaitFor() { return {LocalKeysDescriptor(), decoder.Pending() ? QuietMillisecondsLeft() : -1}; }
