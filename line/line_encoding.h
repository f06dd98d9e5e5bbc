#pragma once

// How a channel codes the door's code page 437 bytes for the caller: as they
// are for an ANSI-BBS terminal, or as UTF-8 for an ordinary Unicode terminal,
// and with byte 255 doubled on a telnet connection.

#include <cstddef>
#include <cstdint>

class LineEncoder {
 public:
  static constexpr std::size_t MaxOutput = 16;  // bytes one character can become

  LineEncoder() = default;
  LineEncoder(bool telnet, bool utf8) : telnet_(telnet), utf8_(utf8) {}

  // The bytes that go out for one character; none while it may begin a clear sequence.
  std::size_t Encode(std::uint8_t character, std::uint8_t* out);
  // The bytes held back for a clear sequence, when output must go out now.
  std::size_t Release(std::uint8_t* out);

 private:
  std::size_t Glyph(std::uint8_t character, std::uint8_t* out) const;

  bool telnet_ = false;
  bool utf8_ = false;
  std::size_t held_ = 0;  // characters of the clear sequence seen so far
};
