/*
 * Reads a text file through one 4096-byte buffer: Peek shows the next byte and refills a used-up
 * buffer, Skip steps past it, and the line and token readers are loops over the two. Once a read
 * of no bytes or a Ctrl-Z has set ended_, Peek gives -1 until the next Open, so the readers return
 * empty. A failed read ends the process through RunError.
 */
#include "platform/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos_errors.h"
#include "platform/files.h"
#include "platform/retry.h"
#include "platform/runtime.h"

namespace {

constexpr int CarriageReturn = 13;
constexpr int LineFeed = 10;
constexpr int EndOfFileMark = 26;

}  // namespace

TextFile::~TextFile() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

bool TextFile::Open(std::string_view dosName) {
  descriptor_ = OpenDosFile(dosName, O_RDONLY);
  ended_ = false;
  position_ = filled_ = 0;
  // DOS cannot open a directory as a file; here open(2) can, and only the
  // first read would fail.
  struct stat status {};
  if (descriptor_ >= 0 && fstat(descriptor_, &status) == 0 && S_ISDIR(status.st_mode)) {
    ::close(descriptor_);
    descriptor_ = -1;
    errno = EISDIR;
  }
  return descriptor_ >= 0;
}

void TextFile::Close() {
  const int descriptor = descriptor_;
  // Forgotten before the close, so that the destructor cannot close the same number again.
  descriptor_ = -1;
  if (descriptor >= 0 && ::close(descriptor) != 0) RunError(DosCodeFromErrno(errno, FileAction::Close));
}

void TextFile::Fill() {
  const ssize_t count = Retried([&] { return ::read(descriptor_, buffer_.data(), buffer_.size()); });
  if (count < 0) RunError(DosCodeFromErrno(errno, FileAction::Read));
  position_ = 0;
  filled_ = static_cast<std::size_t>(count);
  if (count == 0) ended_ = true;
}

int TextFile::Peek() {
  if (ended_ || descriptor_ < 0) return -1;
  if (position_ == filled_) Fill();
  if (ended_) return -1;
  // The buffer's bytes are unsigned, so character 255 stays apart from the -1 of the end.
  const int character = buffer_[position_];
  if (character == EndOfFileMark) {
    ended_ = true;
    return -1;
  }
  return character;
}

// Needs a Peek that gave a character just before: past filled_, Peek's test for equality would no
// longer refill.
void TextFile::Skip() { ++position_; }

void TextFile::SkipLineEnd() {
  const int end = Peek();
  if (end == CarriageReturn) {
    Skip();
    // This Peek may refill, so a CR and LF split between two buffers still make one line end.
    if (Peek() == LineFeed) Skip();
  } else if (end == LineFeed) {
    Skip();
  }
}

Text255 TextFile::ReadLine() { return Text255(ReadWholeLine()); }

std::string TextFile::ReadWholeLine() {
  std::string line;
  for (int character = Peek(); character >= 0 && character != CarriageReturn && character != LineFeed;
       character = Peek()) {
    line += static_cast<char>(character);
    Skip();
  }
  SkipLineEnd();
  return line;
}

PString<32> TextFile::ReadToken() {
  int character = Peek();
  while (character >= 0 && character <= ' ') {
    Skip();
    character = Peek();
  }
  PString<32> token;
  while (character > ' ') {
    token.Append(static_cast<char>(character));
    Skip();
    character = Peek();
  }
  // The character that ended the token is still unread: "12 34" gives "12", and the next read
  // starts on the following line.
  ReadLine();
  return token;
}
