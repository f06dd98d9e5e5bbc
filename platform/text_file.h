#pragma once

// Reading a text file the way DOS programs read it: a line ends at CR (an LF
// right after it is skipped) or at a lone LF, as a Unix editor writes it;
// Ctrl-Z or the physical end ends the file, and lines past it read as empty.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/pstring.h"

class TextFile {
 public:
  TextFile() = default;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  ~TextFile();

  // Opens the case-blind name for reading; false, with errno, when it cannot.
  bool Open(std::string_view dosName);
  void Close();  // a failed close is a fault

  // The next line's first 255 characters; the rest of the line is skipped.
  Text255 ReadLine();
  // The next line whole, for a path that DOS's string would have cut.
  std::string ReadWholeLine();

  // Pascal's read of a number: skips every character of code 32 or less, line
  // ends included, takes the run of characters above 32 that follows (its
  // first 32 count) and skips the rest of that line. Empty at the end.
  PString<32> ReadToken();

 private:
  int Peek();  // the next character, or -1 at the end of the file
  void Skip();
  void SkipLineEnd();
  void Fill();

  int descriptor_ = -1;
  bool ended_ = false;
  std::array<unsigned char, 4096> buffer_{};
  std::size_t position_ = 0;
  std::size_t filled_ = 0;
};
