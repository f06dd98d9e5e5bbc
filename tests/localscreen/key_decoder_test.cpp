/*
 * Feeds terminal byte sequences to a KeyDecoder and compares the DOS keys that come out with
 * tables of expected ones. Decode gives each row a new decoder, passes the bytes one by one and,
 * where the row asks for it, reports that the quiet time has passed, which settles a held ESC or
 * half sequence. Show turns both key lists into text, so a failure prints codes and scans. The
 * last test steps a decoder by hand to see its state between bytes.
 */
#include "localscreen/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
  const char* Name;
  std::string Bytes;
  // Empty when the bytes must be swallowed without giving a key.
  std::vector<DosKey> Keys;
  bool QuietAfter = false;  // the quiet time passes after the last byte
};

std::vector<DosKey> Decode(const Case& test) {
  KeyDecoder decoder;
  std::vector<DosKey> keys;
  // One byte can yield two keys: a CR after a held ESC gives Esc and CR together.
  const auto take = [&](const DecodedKeys& decoded) {
    for (std::size_t index = 0; index < decoded.Count; ++index) keys.push_back(decoded.Keys[index]);
  };
  for (const char byte : test.Bytes) take(decoder.Feed(static_cast<std::uint8_t>(byte)));
  if (test.QuietAfter) take(decoder.QuietTimePassed());
  // A row whose bytes end inside a sequence has to set QuietAfter, or this check fails.
  EXPECT_FALSE(decoder.Pending()) << test.Name;
  return keys;
}

std::string Show(const std::vector<DosKey>& keys) {
  std::string text;
  for (const DosKey& key : keys) text += std::to_string(key.Code) + "/" + std::to_string(key.Scan) + " ";
  return text;
}

// Good for F1 to F10 only, whose scan codes are consecutive. F11 and F12 lie elsewhere, so their
// rows give 0x85 and 0x86 directly.
constexpr DosKey F(int number) { return ScanKey(static_cast<std::uint8_t>(ScanCode::F1 + number - 1)); }
constexpr DosKey AltD = ScanKey(ScanCode::AltD);
constexpr DosKey Esc = CharacterKey(27);

void ExpectAll(const std::vector<Case>& cases) {
  for (const Case& test : cases) EXPECT_EQ(Show(Decode(test)), Show(test.Keys)) << test.Name;
}

// The numbers before ~ have gaps (15 is F5 but 17 is F6, 21 is F10 but 23 is F11), so a key cannot
// be found by one subtraction.
TEST(KeyDecoder, FunctionKeysOfEachTerminal) {
  ExpectAll({
      {"xterm F1", "\x1bOP", {F(1)}},
      {"xterm F2", "\x1bOQ", {F(2)}},
      {"xterm F3", "\x1bOR", {F(3)}},
      {"xterm F4", "\x1bOS", {F(4)}},
      {"xterm F5", "\x1b[15~", {F(5)}},
      {"xterm F6", "\x1b[17~", {F(6)}},
      {"xterm F7", "\x1b[18~", {F(7)}},
      {"xterm F8", "\x1b[19~", {F(8)}},
      {"xterm F9", "\x1b[20~", {F(9)}},
      {"xterm F10", "\x1b[21~", {F(10)}},
      {"rxvt F1", "\x1b[11~", {F(1)}},
      {"rxvt F4", "\x1b[14~", {F(4)}},
      {"Linux F1", "\x1b[[A", {F(1)}},
      {"Linux F3", "\x1b[[C", {F(3)}},
      {"Linux F5", "\x1b[[E", {F(5)}},
      {"CSI F2", "\x1b[Q", {F(2)}},
      {"F11", "\x1b[23~", {ScanKey(0x85)}},
      {"F12", "\x1b[24~", {ScanKey(0x86)}},
  });
}

// ESC O also begins sequences such as ESC O P, so Alt-O is known only once the quiet time passes.
// Some literals are split after \x1b because the next character is a hex digit and would be read
// as part of the escape.
TEST(KeyDecoder, AltKeys) {
  ExpectAll({
      {"Alt-d",
       "\x1b"
       "d",
       {AltD}},
      {"Alt-Shift-D",
       "\x1b"
       "D",
       {AltD}},
      {"Alt-q", "\x1bq", {ScanKey(0x10)}},
      {"Alt-m", "\x1bm", {ScanKey(0x32)}},
      {"Alt-1",
       "\x1b"
       "1",
       {ScanKey(0x78)}},
      {"Alt-0",
       "\x1b"
       "0",
       {ScanKey(0x81)}},
      {"Alt-O cut short", "\x1bO", {ScanKey(0x18)}, true},
      {"Alt with no PC key", "\x1b.", {}},
  });
}

TEST(KeyDecoder, CursorAndEditingKeys) {
  ExpectAll({
      {"up", "\x1b[A", {ScanKey(0x48)}},
      {"up, application mode", "\x1bOA", {ScanKey(0x48)}},
      {"down", "\x1b[B", {ScanKey(0x50)}},
      {"right", "\x1b[C", {ScanKey(0x4D)}},
      {"left", "\x1b[D", {ScanKey(0x4B)}},
      {"home", "\x1b[H", {ScanKey(0x47)}},
      {"home, vt", "\x1b[1~", {ScanKey(0x47)}},
      {"home, rxvt", "\x1b[7~", {ScanKey(0x47)}},
      {"end", "\x1bOF", {ScanKey(0x4F)}},
      {"end, vt", "\x1b[4~", {ScanKey(0x4F)}},
      {"page up", "\x1b[5~", {ScanKey(0x49)}},
      {"page down", "\x1b[6~", {ScanKey(0x51)}},
      {"insert", "\x1b[2~", {ScanKey(0x52)}},
      {"delete", "\x1b[3~", {ScanKey(0x53)}},
      {"shift-tab", "\x1b[Z", {ScanKey(0x0F)}},
  });
}

// No byte of a sequence without a PC key may leak out as typing, and a modified key must not pass
// for the plain one. Too many parameters or an enormous number must still leave the decoder able
// to find the final byte.
TEST(KeyDecoder, OtherSequencesAreSwallowedWhole) {
  ExpectAll({
      {"shift-F1", "\x1b[1;2P", {}},
      {"ctrl-F5", "\x1b[15;5~", {}},
      {"ctrl-up", "\x1b[1;5A", {}},
      {"old shift-F1", "\x1bO2P", {}},
      {"device attributes", "\x1b[?1;2c", {}},
      {"bracketed paste", "\x1b[200~", {}},
      {"unknown number", "\x1b[99~", {}},
      {"unknown final", "\x1b[M", {}},
      {"endless parameters", "\x1b[1;2;3;4;5;6;7;8;9~", {}},
      {"huge parameter", "\x1b[99999999999999999999~", {}},
      {"Linux console, no F key", "\x1b[[Z", {}},
      {"cut short by the quiet time", "\x1b[1", {}, true},
      {"bracket cut short", "\x1b[", {}, true},
      {"keys go on after it", "\x1b[1;5Ax", {CharacterKey('x')}},
  });
}

// A control byte inside a sequence drops it and counts as a key itself, while an ESC there starts
// afresh: ESC [ ESC O R is just F3. Byte 0 arrives as a scan key, not as a character.
TEST(KeyDecoder, PlainBytesAndEscape) {
  ExpectAll({
      {"letter", "a", {CharacterKey('a')}},
      {"CR", "\r", {CharacterKey(13)}},
      {"LF", "\n", {CharacterKey(10)}},
      {"DEL", "\x7f", {CharacterKey(127)}},
      {"BS", "\b", {CharacterKey(8)}},
      {"high byte", "\xe9", {CharacterKey(0xE9)}},
      {"Ctrl-@", std::string(1, '\0'), {ScanKey(0x03)}},
      {"lone ESC", "\x1b", {Esc}, true},
      {"two ESCs", "\x1b\x1b", {Esc, Esc}, true},
      {"ESC then CR", "\x1b\r", {Esc, CharacterKey(13)}},
      {"ESC then DEL", "\x1b\x7f", {Esc, CharacterKey(127)}},
      {"a control cuts a sequence short", "\x1b[1\r", {CharacterKey(13)}},
      {"ESC restarts a sequence", "\x1b[\x1bOR", {F(3)}},
      {"keys around a sequence", "q\x1bOPz", {CharacterKey('q'), F(1), CharacterKey('z')}},
  });
}

TEST(KeyDecoder, HoldsAnUnfinishedSequenceUntilToldOtherwise) {
  KeyDecoder decoder;
  EXPECT_EQ(decoder.Feed(27).Count, 0u);
  EXPECT_TRUE(decoder.Pending());
  EXPECT_EQ(decoder.Feed('O').Count, 0u);
  EXPECT_TRUE(decoder.Pending());
  const DecodedKeys keys = decoder.Feed('R');
  // Stops here on failure, since Keys[0] means something only if a key came.
  ASSERT_EQ(keys.Count, 1u);
  EXPECT_EQ(keys.Keys[0], F(3));
  EXPECT_FALSE(decoder.Pending());
  // With nothing held, the quiet time must not invent an Esc.
  EXPECT_EQ(decoder.QuietTimePassed().Count, 0u);
}

}  // namespace
