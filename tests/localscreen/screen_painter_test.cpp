#include "localscreen/screen_painter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <memory>
#include <string>

namespace {

// A painter on a pipe, with what came out of it since the last look.
class Painter : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe2(ends_, O_CLOEXEC | O_NONBLOCK), 0);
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

  std::string PaintOnce(LocalPosition cursor = {1, 1}, bool bell = false) {
    EXPECT_TRUE(painter_->Paint(screen_, cursor, bell));
    return Output();
  }

  int ends_[2] = {-1, -1};
  std::unique_ptr<ScreenPainter> painter_ = std::make_unique<ScreenPainter>();
  TextScreen screen_{};
};

TEST_F(Painter, FirstPaintClearsAndShowsEveryCellInOneWrite) {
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
  for (Cell& cell : screen_) cell.Attribute = static_cast<std::uint8_t>(cell.Attribute + 1);
  const std::string out = PaintOnce();
  EXPECT_EQ(painter_->WriteCalls(), 2u);
  EXPECT_GT(out.size(), 2000u * 3);
}

TEST_F(Painter, NothingChangedWritesNothing) {
  At(5, 5) = {'x', 0x0F};
  PaintOnce({5, 6});
  const std::size_t calls = painter_->WriteCalls();
  EXPECT_EQ(PaintOnce({5, 6}), "");
  EXPECT_EQ(PaintOnce({5, 6}), "");
  EXPECT_EQ(painter_->WriteCalls(), calls);
}

TEST_F(Painter, OnlyChangedCellsAndTheCursorGoOut) {
  PaintOnce();
  At(10, 20) = {'A', 0x07};
  At(10, 21) = {'B', 0x07};
  At(12, 80) = {0xB3, 0x02};  // │ green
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
  EXPECT_EQ(Output(), "\x1b[0m\x1b[?7h\x1b[?25h\x1b[25;1H\r\n");
}

TEST_F(Painter, ARefusedWriteIsReported) {
  close(ends_[0]);
  ends_[0] = open("/dev/null", O_RDONLY);
  signal(SIGPIPE, SIG_IGN);
  EXPECT_FALSE(painter_->Paint(screen_, {1, 1}, false));
}

}  // namespace
