/*
 * Checks TextFile, which reads DOS and Unix text line by line or by token. Lines may end in CR, LF
 * or CR LF, Ctrl-Z ends the file, and reading past the end gives empty texts. What is too long for
 * a line or a token is dropped, and the next read starts on the next line.
 */
#include "platform/text_file.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_dir.h"

namespace {

// The file is written as TEXT.TXT and opened as text.txt, so each use also needs the name to be
// found whatever its case. The caller's count may go past the last line.
std::vector<std::string> Lines(std::string_view bytes, int count) {
  TempDir dir;
  dir.Write("TEXT.TXT", bytes);
  TextFile file;
  EXPECT_TRUE(file.Open(dir.File("text.txt")));
  std::vector<std::string> lines;
  for (int index = 0; index < count; ++index) lines.push_back(file.ReadLine().Str());
  file.Close();
  return lines;
}

using LinesList = std::vector<std::string>;

TEST(TextFile, EndsLinesTheDosWayAndTheUnixWay) {
  EXPECT_EQ(Lines("one\r\ntwo\r\n", 3), (LinesList{"one", "two", ""}));
  EXPECT_EQ(Lines("one\ntwo\n", 3), (LinesList{"one", "two", ""}));
  EXPECT_EQ(Lines("one\rtwo", 3), (LinesList{"one", "two", ""}));
  // Only one LF after a CR belongs to the line end.
  EXPECT_EQ(Lines("one\r\n\ntwo", 3), (LinesList{"one", "", "two"}));
  // LF then CR is not a pair: each ends a line, which leaves an empty one between.
  EXPECT_EQ(Lines("one\n\rtwo", 3), (LinesList{"one", "", "two"}));
}

TEST(TextFile, CtrlZEndsTheFile) {
  EXPECT_EQ(Lines("one\r\nt\x1Awo\r\nthree\r\n", 3), (LinesList{"one", "t", ""}));
  EXPECT_EQ(Lines("", 2), (LinesList{"", ""}));
}

TEST(TextFile, KeepsTheFirst255CharactersOfALine) {
  const std::string longLine(300, 'x');
  const auto lines = Lines(longLine + "\r\nnext\r\n", 2);
  EXPECT_EQ(lines[0], std::string(255, 'x'));
  EXPECT_EQ(lines[1], "next");
}

TEST(TextFile, KeepsBlanksAndHighCharacters) {
  EXPECT_EQ(Lines("  My \xB0\xB1 BBS  \r\n", 1)[0], "  My \xB0\xB1 BBS  ");
}

TEST(TextFile, ReadsATokenAcrossEmptyLinesAndSkipsTheRestOfItsLine) {
  TempDir dir;
  dir.Write("n.txt", "\r\n  \t-12 and more\r\nafter\r\n");
  TextFile file;
  ASSERT_TRUE(file.Open(dir.File("n.txt")));
  // The token is found past the empty line and the blanks, and reading it also drops " and more",
  // so ReadLine starts at "after".
  EXPECT_EQ(file.ReadToken().View(), "-12");
  EXPECT_EQ(file.ReadLine().View(), "after");
  EXPECT_EQ(file.ReadToken().View(), "");
}

TEST(TextFile, ATokenKeepsItsFirst32Characters) {
  TempDir dir;
  dir.Write("n.txt", std::string(40, '7') + "\r\nnext\r\n");
  TextFile file;
  ASSERT_TRUE(file.Open(dir.File("n.txt")));
  EXPECT_EQ(file.ReadToken().View(), std::string(32, '7'));
  EXPECT_EQ(file.ReadLine().View(), "next");
}

TEST(TextFile, ReadsAFileLargerThanItsBuffer) {
  std::string bytes;
  for (int line = 0; line < 2000; ++line) bytes += "line " + std::to_string(line) + "\r\n";
  const auto lines = Lines(bytes, 2001);
  EXPECT_EQ(lines[1999], "line 1999");
  EXPECT_EQ(lines[2000], "");
}

TEST(TextFile, AMissingFileOrADirectoryDoesNotOpen) {
  TempDir dir;
  dir.MakeDirectory("Valdrek.cfg");
  TextFile file;
  EXPECT_FALSE(file.Open(dir.File("none.txt")));
  // The name is found in its other spelling, but it is a directory.
  EXPECT_FALSE(file.Open(dir.File("VALDREK.CFG")));
}

}  // namespace
