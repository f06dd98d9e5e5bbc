/*
 * Feeds text to a LineEncoder one byte at a time and compares what comes out with the bytes
 * expected on the line. Encoded gathers the output of each byte, and Released takes what the
 * encoder still holds back. The two constructor flags choose telnet doubling of byte 255 and
 * translation to UTF-8; the tests cover each alone, both together and neither.
 */
#include "line/line_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Encoded(LineEncoder& encoder, std::string_view text) {
  std::string out;
  std::uint8_t coded[LineEncoder::MaxOutput];
  for (const char character : text) {
    // A count of 0 is normal: a byte that may belong to a clear sequence is held, and a later byte
    // can then yield several at once.
    const std::size_t count = encoder.Encode(static_cast<std::uint8_t>(character), coded);
    out.append(reinterpret_cast<const char*>(coded), count);
  }
  return out;
}

std::string Released(LineEncoder& encoder) {
  std::uint8_t coded[LineEncoder::MaxOutput];
  return std::string(reinterpret_cast<const char*>(coded), encoder.Release(coded));
}

TEST(LineEncoding, Utf8TurnsTheDoorsBytesIntoUnicode) {
  struct Case {
    const char* Name;
    std::string_view In;
    std::string_view Out;
  } cases[] = {
      {"plain text", "Top Ten 10", "Top Ten 10"},
      {"double frame", "\xC9\xCD\xBB\xBA\xC8\xBC", "╔═╗║╚╝"},
      {"single frame", "\xDA\xC4\xBF\xB3\xC0\xD9\xC3\xB4\xC5", "┌─┐│└┘├┤┼"},
      {"shades and blocks", "\xB0\xB1\xB2\xDB\xDC\xDF\xFE", "░▒▓█▄▀■"},
      {"letters and signs", "\x80\x81\x9B\xE1\xF8\xFB\xFF", "Çü¢ß°√\u00A0"},
      {"controls a terminal acts on", "\a\b\t\r\n", "\a\b\t\r\n"},
      {"other controls as pictures", "\x01\x0E\x0F\x7F", "☺♫☼⌂"},
      {"form feed", "\f", "\x1B[H\x1B[2J"},
      {"clear sequence", "\x1B[2J", "\x1B[H\x1B[2J"},
      {"colour sequence untouched", "\x1B[0;1;33;40mA", "\x1B[0;1;33;40mA"},
      {"almost a clear", "\x1B[2;5H\x1B[21;1H", "\x1B[2;5H\x1B[21;1H"},
      {"escape after escape", "\x1B\x1B[2J", "\x1B\x1B[H\x1B[2J"},
  };
  for (const Case& c : cases) {
    LineEncoder encoder(false, true);
    EXPECT_EQ(Encoded(encoder, c.In) + Released(encoder), c.Out) << c.Name;
  }
}

TEST(LineEncoding, APartClearSequenceIsHeldUntilItIsKnown) {
  LineEncoder encoder(false, true);
  // ESC and [ stay inside because ESC [ 2 J would have to go out as home plus clear.
  EXPECT_EQ(Encoded(encoder, "ab\x1B["), "ab");
  EXPECT_EQ(Encoded(encoder, "2"), "");
  EXPECT_EQ(Released(encoder), "\x1B[2");
  EXPECT_EQ(Encoded(encoder, "J"), "J");  // a new start after the release
}

TEST(LineEncoding, TelnetDoublesByte255AndPassesTheRest) {
  LineEncoder telnet(true, false);
  EXPECT_EQ(Encoded(telnet, "a\xFF\f\x1B[2J\xC4"), "a\xFF\xFF\f\x1B[2J\xC4");
  LineEncoder plain(false, false);
  EXPECT_EQ(Encoded(plain, "a\xFF\f"), "a\xFF\f");
  LineEncoder both(true, true);
  // Byte 255 becomes the no-break space, C2 A0, which leaves nothing to double. Doubling before
  // translation would give two spaces.
  EXPECT_EQ(Encoded(both, "\xFF"), "\u00A0");  // UTF-8 never holds a byte 255
}

}  // namespace
