/*
 * Checks the bytes a ScreenPainter sends by letting it write into a pipe and reading them back.
 * Tests change cells of one 80 by 25 screen, paint, and drain the pipe; the painter's memory of
 * what it last sent decides how little the next paint sends. Some tests compare exact escape
 * sequences, while those about terminal size feed the bytes to a small terminal model and compare
 * its rows and cursor. Attach and Resize make the painter forget, so the paint after them starts
 * with a full clear.
 */
#include "localscreen/screen_painter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <string>
#include <vector>

namespace {

// A painter on a pipe, with what came out of it since the last look.
class Painter : public ::testing::Test {
 protected:
  void SetUp() override {
    // Non-blocking, because the write end stays open: on an empty pipe read then gives -1 instead
    // of waiting, which is how Output finds its end.
    ASSERT_EQ(pipe2(ends_, O_CLOEXEC | O_NONBLOCK), 0);
    // Nothing reads while Paint runs, so the pipe must hold a whole repaint; a write into a full
    // one would come up short.
    fcntl(ends_[1], F_SETPIPE_SZ, 1 << 20);
    painter_->Attach(ends_[1]);
    screen_.fill(Cell{' ', 0x07});
  }
  void TearDown() override {
    close(ends_[0]);
    close(ends_[1]);
  }

  std::string Output() {
    std::string bytes;
    char buffer[65536];
    ssize_t count;
    while ((count = read(ends_[0], buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<std::size_t>(count));
    return bytes;
  }

  Cell& At(int row, int column) { return screen_[static_cast<std::size_t>((row - 1) * 80 + column - 1)]; }

  std::string PaintOnce(LocalPosition cursor = {1, 1}, bool bell = false, bool statusBar = false) {
    EXPECT_TRUE(painter_->Paint(screen_, cursor, bell, statusBar));
    return Output();
  }

  int ends_[2] = {-1, -1};
  std::unique_ptr<ScreenPainter> painter_ = std::make_unique<ScreenPainter>();
  TextScreen screen_{};
};

TEST_F(Painter, FirstPaintClearsAndShowsEveryCellInOneWrite) {
  // The low four bits are the foreground, bits 4 to 6 the background and bit 7 blinking: 0x1E is
  // foreground 14 on background 1, sent as 93 and 44, and 0x8C is sent as 5, 91 and 40.
  At(1, 1) = {0xC9, 0x1E};  // ╔ yellow on blue
  At(1, 2) = {0xCD, 0x1E};  // ═
  At(2, 1) = {0xFE, 0x8C};  // ■ blinking light red
  At(25, 80) = {'z', 0x70};
  const std::string out = PaintOnce({3, 4});
  EXPECT_EQ(painter_->WriteCalls(), 1u);
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[?7l\x1b[H\x1b[2J", 0), 0u);
  EXPECT_NE(out.find("\x1b[1;1H\x1b[0;93;44m\xe2\x95\x94\xe2\x95\x90\x1b[0;37;40m "), std::string::npos);
  EXPECT_NE(out.find("\x1b[0;5;91;40m\xe2\x96\xa0"), std::string::npos);
  EXPECT_NE(out.find("\x1b[0;30;47mz"), std::string::npos);
  EXPECT_EQ(out.substr(out.size() - 12), "\x1b[3;4H\x1b[?25h");
}

TEST_F(Painter, AFullRepaintOfDifferentColoursIsStillOneWrite) {
  for (std::size_t index = 0; index < screen_.size(); ++index) {
    screen_[index] = {static_cast<std::uint8_t>(0xB0 + index % 48), static_cast<std::uint8_t>(index % 256)};
  }
  PaintOnce();
  // One more on each attribute, with 255 wrapping to 0, makes every cell differ from the last
  // paint though no character changed.
  for (Cell& cell : screen_) cell.Attribute = static_cast<std::uint8_t>(cell.Attribute + 1);
  const std::string out = PaintOnce();
  EXPECT_EQ(painter_->WriteCalls(), 2u);
  // Characters 0xB0 to 0xDF take three bytes each in UTF-8, so the 2000 glyphs alone make 6000
  // bytes before the colours.
  EXPECT_GT(out.size(), 2000u * 3);
}

TEST_F(Painter, NothingChangedWritesNothing) {
  At(5, 5) = {'x', 0x0F};
  PaintOnce({5, 6});
  const std::size_t calls = painter_->WriteCalls();
  EXPECT_EQ(PaintOnce({5, 6}), "");
  EXPECT_EQ(PaintOnce({5, 6}), "");
  // An empty write would leave no trace in the pipe, so the calls are counted as well.
  EXPECT_EQ(painter_->WriteCalls(), calls);
}

TEST_F(Painter, OnlyChangedCellsAndTheCursorGoOut) {
  PaintOnce();
  At(10, 20) = {'A', 0x07};
  At(10, 21) = {'B', 0x07};
  At(12, 80) = {0xB3, 0x02};  // │ green
  // The cursor is hidden while cells are drawn. A and B, side by side, share one move; the cell on
  // row 12 needs a move of its own.
  EXPECT_EQ(PaintOnce({12, 1}),
            "\x1b[?25l\x1b[10;20H\x1b[0;37;40mAB\x1b[12;80H\x1b[0;32;40m\xe2\x94\x82\x1b[12;1H\x1b[?25h");
  EXPECT_EQ(PaintOnce({13, 2}), "\x1b[13;2H");  // the cursor alone
  EXPECT_EQ(PaintOnce({13, 2}, true), "\a");
}

TEST_F(Painter, GlyphsOfControlCodesAndBlanks) {
  PaintOnce();
  At(1, 1) = {0x01, 0x07};  // ☺
  At(1, 2) = {0x00, 0x07};  // shown blank
  At(1, 3) = {0x7F, 0x07};  // ⌂
  At(1, 4) = {0x82, 0x07};  // é
  EXPECT_EQ(PaintOnce(), "\x1b[?25l\x1b[1;1H\x1b[0;37;40m\xe2\x98\xba \xe2\x8c\x82\xc3\xa9\x1b[1;1H\x1b[?25h");
}

TEST_F(Painter, LeavesTheCursorBelowTheLastRowWithAnything) {
  At(3, 10) = {'x', 0x07};
  At(7, 1) = {' ', 0x17};  // a blank bar counts as something
  PaintOnce();
  ASSERT_TRUE(painter_->Leave(screen_));
  EXPECT_EQ(Output(), "\x1b[0m\x1b[?7h\x1b[?25h\x1b[8;1H");

  painter_->Attach(ends_[1]);
  At(25, 2) = {'s', 0x70};
  PaintOnce();
  ASSERT_TRUE(painter_->Leave(screen_));
  // Row 25 is the last, so there is no row below to move to; the line end scrolls one free.
  EXPECT_EQ(Output(), "\x1b[0m\x1b[?7h\x1b[?25h\x1b[25;1H\r\n");
}

// A terminal of a given size acting on what the painter sends: cursor moves,
// full clears and characters (anything outside ASCII as '?'); every other
// sequence is skipped. A character written off the terminal is remembered.
class SizedTerminal {
 public:
  explicit SizedTerminal(TerminalSize size)
      : size_(size),
        rows_(static_cast<std::size_t>(size.Rows), std::string(static_cast<std::size_t>(size.Columns), ' ')) {}

  void Feed(const std::string& bytes) {
    for (std::size_t index = 0; index < bytes.size(); ++index) {
      const auto byte = static_cast<unsigned char>(bytes[index]);
      if (byte == 0x1b && index + 1 < bytes.size() && bytes[index + 1] == '[') {
        // The bytes fed must hold the sequence up to its final letter. For 3;4H the parameters are
        // 3;4 and the letter H; index then rests on the letter and the loop steps past it.
        const std::size_t final = bytes.find_first_of("ABCDEFGHJKlhm", index + 2);
        Sequence(bytes.substr(index + 2, final - index - 2), bytes[final]);
        index = final;
      } else if (byte == '\r') {
        cursor_.Column = 1;
      } else if (byte == '\n') {
        ++cursor_.Row;
      } else if (byte >= 0x20 && (byte & 0xC0) != 0x80) {
        // UTF-8 continuation bytes, 0x80 to 0xBF, were passed over above, so a three-byte glyph
        // takes one cell.
        Put(byte < 0x80 ? static_cast<char>(byte) : '?');
      }
    }
  }

  std::string Row(int row) const {
    std::string text = rows_[static_cast<std::size_t>(row - 1)];
    return text.erase(text.find_last_not_of(' ') + 1);
  }
  LocalPosition Cursor() const { return cursor_; }
  bool DrawnOff() const { return drawnOff_; }

 private:
  void Sequence(const std::string& parameters, char final) {
    if (final == 'H') {
      const std::size_t separator = parameters.find(';');
      cursor_ = parameters.empty() ? LocalPosition{1, 1}
                                   : LocalPosition{std::stoi(parameters.substr(0, separator)),
                                                   std::stoi(parameters.substr(separator + 1))};
    } else if (final == 'J' && parameters == "2") {
      for (std::string& row : rows_) row.assign(row.size(), ' ');
    }
  }

  void Put(char character) {
    if (cursor_.Row < 1 || cursor_.Row > size_.Rows || cursor_.Column < 1 || cursor_.Column > size_.Columns) {
      drawnOff_ = true;
      return;
    }
    rows_[static_cast<std::size_t>(cursor_.Row - 1)][static_cast<std::size_t>(cursor_.Column - 1)] = character;
    // As with wrapping off, the cursor stays in the last column and a further character overwrites
    // that cell. So drawnOff_ catches only characters sent after the cursor was moved outside the
    // terminal.
    if (cursor_.Column < size_.Columns) ++cursor_.Column;
  }

  TerminalSize size_;
  std::vector<std::string> rows_;
  LocalPosition cursor_{};
  bool drawnOff_ = false;
};

// Rows 1 to 25 each marked with their own letter in column 1, and the status
// bar's two rows with their own words.
void MarkRows(TextScreen& screen) {
  for (int row = 1; row <= 25; ++row) {
    screen[static_cast<std::size_t>((row - 1) * 80)] = {static_cast<std::uint8_t>('a' + row - 1), 0x07};
  }
  for (int column = 1; column <= 80; ++column) {
    // Index 23 * 80 starts row 24. This wipes the letters x and y the loop above put on rows 24
    // and 25.
    screen[static_cast<std::size_t>(23 * 80 + column - 1)] = {' ', 0x70};
    screen[static_cast<std::size_t>(24 * 80 + column - 1)] = {' ', 0x70};
  }
  const std::string top = " Time Left : 59 Min";
  const std::string bottom = " Graphics Mode";
  for (std::size_t index = 0; index < top.size(); ++index) {
    screen[23 * 80 + index].Character = static_cast<std::uint8_t>(top[index]);
  }
  for (std::size_t index = 0; index < bottom.size(); ++index) {
    screen[24 * 80 + index].Character = static_cast<std::uint8_t>(bottom[index]);
  }
}

TEST_F(Painter, OnAShortTerminalTheBarKeepsTheBottomTwoRows) {
  MarkRows(screen_);
  SizedTerminal terminal({80, 24});
  painter_->Attach(ends_[1], {80, 24});
  ASSERT_TRUE(painter_->Paint(screen_, {23, 5}, false, true));
  terminal.Feed(Output());
  EXPECT_FALSE(terminal.DrawnOff());
  for (int row = 1; row <= 22; ++row) EXPECT_EQ(terminal.Row(row), std::string(1, static_cast<char>('a' + row - 1)));
  EXPECT_EQ(terminal.Row(23), " Time Left : 59 Min");
  EXPECT_EQ(terminal.Row(24), " Graphics Mode");
  // The cursor on row 23, which is left out: the caller's last row shown.
  EXPECT_EQ(terminal.Cursor().Row, 22);
  EXPECT_EQ(terminal.Cursor().Column, 5);

  // The bar hidden: the caller's rows 23 and 24 take its place, nothing else is sent.
  for (int column = 1; column <= 80; ++column) {
    At(24, column) = {' ', 0x07};
    At(25, column) = {' ', 0x07};
  }
  At(24, 1) = {'x', 0x07};
  const std::string hidden = PaintOnce({23, 5}, false, false);
  EXPECT_EQ(hidden.find("\x1b[2J"), std::string::npos);
  // Row 1 did not change, so no move to it may appear; the terminal model keeps the rows it got
  // from the first paint.
  EXPECT_EQ(hidden.find("\x1b[1;"), std::string::npos);
  terminal.Feed(hidden);
  EXPECT_EQ(terminal.Row(22), "v");
  EXPECT_EQ(terminal.Row(23), "w");
  EXPECT_EQ(terminal.Row(24), "x");
  EXPECT_EQ(terminal.Cursor().Row, 23);
}

TEST_F(Painter, ColumnsBeyondTheWidthAreCutAndABigTerminalGetsTheTopLeftOnly) {
  // Filled before MarkRows, which then puts an e in column 1; that is why the expected digits
  // begin with e.
  for (int column = 1; column <= 80; ++column) At(5, column) = {static_cast<std::uint8_t>('0' + column % 10), 0x07};
  MarkRows(screen_);
  for (const TerminalSize size : {TerminalSize{40, 10}, TerminalSize{100, 30}}) {
    SCOPED_TRACE(testing::Message() << size.Columns << " x " << size.Rows);
    SizedTerminal terminal(size);
    painter_->Attach(ends_[1], size);
    ASSERT_TRUE(painter_->Paint(screen_, {5, 80}, false, true));
    terminal.Feed(Output());
    EXPECT_FALSE(terminal.DrawnOff());
    std::string digits = "e";
    for (int column = 2; column <= std::min(size.Columns, 80); ++column) digits += static_cast<char>('0' + column % 10);
    EXPECT_EQ(terminal.Row(5), digits);
    EXPECT_EQ(terminal.Cursor().Row, 5);
    EXPECT_EQ(terminal.Cursor().Column, std::min(size.Columns, 80));
    // With 10 rows the bar starts on row 9, the second from the bottom; with 30 it stays on row
    // 24, right below the caller's rows.
    EXPECT_EQ(terminal.Row(size.Rows < 25 ? size.Rows - 1 : 24), " Time Left : 59 Min");
    for (int row = 26; row <= size.Rows; ++row) EXPECT_EQ(terminal.Row(row), "") << "row " << row;
  }
}

TEST_F(Painter, AResizeStartsOverFromABlankTerminal) {
  MarkRows(screen_);
  PaintOnce();
  painter_->Resize({80, 24});
  const std::string out = PaintOnce({1, 1}, false, true);
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[?7l\x1b[H\x1b[2J", 0), 0u);
  SizedTerminal terminal({80, 24});
  terminal.Feed(out);
  EXPECT_FALSE(terminal.DrawnOff());
  EXPECT_EQ(terminal.Row(1), "a");
  EXPECT_EQ(terminal.Row(22), "v");
  EXPECT_EQ(terminal.Row(23), " Time Left : 59 Min");
  EXPECT_EQ(PaintOnce({1, 1}, false, true), "");
}

TEST_F(Painter, ATerminalTooSmallGetsOneLineAndNothingMoreUntilResized) {
  MarkRows(screen_);
  painter_->Attach(ends_[1], {30, 8});
  EXPECT_EQ(PaintOnce({3, 3}, false, true), "\x1b[0m\x1b[?7l\x1b[H\x1b[2JLocal screen needs 40x10 or mo");
  At(1, 1) = {'z', 0x07};
  // A changed cell, a moved cursor and even the bell send nothing while the message stands.
  EXPECT_EQ(PaintOnce({4, 4}, true, false), "");
  ASSERT_TRUE(painter_->Leave(screen_));
  EXPECT_EQ(Output(), "\x1b[0m\x1b[?7h\x1b[?25h\x1b[2;1H");

  painter_->Attach(ends_[1], {39, 25});
  EXPECT_EQ(PaintOnce(), "\x1b[0m\x1b[?7l\x1b[H\x1b[2JLocal screen needs 40x10 or more");
  painter_->Resize({40, 10});
  SizedTerminal terminal({40, 10});
  terminal.Feed(PaintOnce({1, 2}, false, true));
  // The z was set while the terminal was too small and shows only now.
  EXPECT_EQ(terminal.Row(1), "z");
  EXPECT_EQ(terminal.Row(9), " Time Left : 59 Min");
}

TEST_F(Painter, LeavesTheCursorBelowWhatTheTerminalShows) {
  MarkRows(screen_);
  painter_->Attach(ends_[1], {80, 24});
  PaintOnce({1, 1}, false, true);
  ASSERT_TRUE(painter_->Leave(screen_));
  // The bar's second row sits on terminal row 24, the last, so a line end is needed; on 30 rows
  // the cursor fits on row 26.
  EXPECT_EQ(Output(), "\x1b[0m\x1b[?7h\x1b[?25h\x1b[24;1H\r\n");

  painter_->Attach(ends_[1], {100, 30});
  PaintOnce({1, 1}, false, true);
  ASSERT_TRUE(painter_->Leave(screen_));
  EXPECT_EQ(Output(), "\x1b[0m\x1b[?7h\x1b[?25h\x1b[26;1H");
}

TEST_F(Painter, ARefusedWriteIsReported) {
  close(ends_[0]);
  // Keeps a valid descriptor here for TearDown to close.
  ends_[0] = open("/dev/null", O_RDONLY);
  // Otherwise the write into a pipe without a reader would end the test process by SIGPIPE instead
  // of failing with EPIPE.
  signal(SIGPIPE, SIG_IGN);
  EXPECT_FALSE(painter_->Paint(screen_, {1, 1}, false));
}

}  // namespace
