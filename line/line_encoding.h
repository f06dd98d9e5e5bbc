#pragma once

// How a channel codes the door's code page 437 bytes for the caller: as they
// are for an ANSI-BBS terminal, or as UTF-8 for an ordinary Unicode terminal,
// and with byte 255 doubled on a telnet connection.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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

// The Unicode character that code page 437 shows for a byte.
char16_t Cp437ToUnicode(std::uint8_t character);

// Code page 437 text as UTF-8, every byte the glyph the PC's screen shows for
// it (the control codes' pictures included, NUL a blank).
std::string Cp437ToUtf8(std::string_view text);
