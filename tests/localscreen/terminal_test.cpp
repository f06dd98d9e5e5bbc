// The local screen and keyboard in real processes: shown in a tmux pane and
// read back from it, keys sent to it, and keys piped into a scripted session.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

std::string Probe() { return TestProgramDirectory() + "/local_screen_probe"; }

ProcessResult RunWithUtf8(const std::vector<std::string>& arguments, const std::string& input = "",
                          const std::string& tmuxDirectory = "") {
  ProcessOptions options;
  options.Input = input;
  options.Environment = {{"LC_ALL", "C.UTF-8"}};
  if (!tmuxDirectory.empty()) options.Environment.emplace_back("TMUX_TMPDIR", tmuxDirectory);
  return RunProcess(arguments, options);
}

// Polls until the condition holds; false at the deadline.
bool Eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

// A tmux server of the test's own, 80 x 25, removed with everything in it;
// its socket lies in a directory of its own, which goes with it.
class TmuxPane {
 public:
  explicit TmuxPane(const std::string& command)
      : socket_("valdrek-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name()) {
    started_ = Tmux({"new-session", "-d", "-x", "80", "-y", "25", command}).ExitCode == 0;
  }
  ~TmuxPane() { Tmux({"kill-server"}); }

  bool Started() const { return started_; }
  std::string Capture(bool colours = false) {
    return Tmux(colours ? std::vector<std::string>{"capture-pane", "-p", "-e"}
                        : std::vector<std::string>{"capture-pane", "-p"})
        .Out;
  }
  void SendKeys(const std::string& key) { Tmux({"send-keys", key}); }

 private:
  ProcessResult Tmux(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"/usr/bin/env", "tmux", "-u", "-L", socket_, "-f", "/dev/null"});
    return RunWithUtf8(arguments, "", sockets_.Path());
  }

  TempDir sockets_;
  std::string socket_;
  bool started_ = false;
};

bool TmuxMissing() { return RunWithUtf8({"/usr/bin/env", "tmux", "-V"}).ExitCode != 0; }

std::string Line(const std::string& screen, int number) {
  std::size_t start = 0;
  for (int line = 1; line < number && start != std::string::npos; ++line) {
    start = screen.find('\n', start);
    if (start != std::string::npos) ++start;
  }
  if (start == std::string::npos) return "";
  return screen.substr(start, screen.find('\n', start) - start);
}

std::string Repeat(const std::string& text, int count) {
  std::string repeated;
  for (int index = 0; index < count; ++index) repeated += text;
  return repeated;
}

TEST(SysopTerminal, ShowsTheCellsAndDecodesKeys) {
  if (TmuxMissing()) GTEST_SKIP() << "tmux is not installed";
  TempDir directory;
  const std::string keys = directory.File("keys.txt");
  const std::string stty = directory.File("stty.txt");
  TmuxPane pane(Probe() + " show " + keys + "; stty -a > " + stty + "; exec sleep 60");
  ASSERT_TRUE(pane.Started());

  // Console text written before the terminal is taken shows raw for a moment,
  // until the first paint replaces the whole screen: wait for that paint.
  std::string screen;
  ASSERT_TRUE(Eventually([&] {
    screen = pane.Capture();
    return Line(screen, 24) == " Status bar" && Line(screen, 9) == "Console line";
  })) << screen;
  EXPECT_EQ(Line(screen, 1), "╔" + Repeat("═", 22) + "╗");
  EXPECT_EQ(Line(screen, 2), "║ Valdrek local screen║");
  EXPECT_EQ(Line(screen, 3), "╚" + Repeat("═", 22) + "╝");
  EXPECT_EQ(Line(screen, 4), "■ red square");
  EXPECT_EQ(Line(screen, 5), "green │─┌┐└┘▒█");
  EXPECT_EQ(Line(screen, 7), "through the console driver");
  EXPECT_EQ(Line(screen, 9), "Console line");  // console text, once, at the console's cursor
  EXPECT_EQ(screen.find("Console line"), screen.rfind("Console line"));
  EXPECT_EQ(Line(screen, 24), " Status bar");

  const std::string colours = pane.Capture(true);
  EXPECT_EQ(Line(colours, 1).rfind("\x1b[93m\x1b[44m╔", 0), 0u) << Line(colours, 1);
  EXPECT_EQ(Line(colours, 4).rfind("\x1b[91m■", 0), 0u) << Line(colours, 4);
  EXPECT_EQ(Line(colours, 5).rfind("\x1b[32mgreen", 0), 0u) << Line(colours, 5);
  EXPECT_EQ(Line(colours, 7).rfind("\x1b[96mthrough", 0), 0u) << Line(colours, 7);
  EXPECT_NE(Line(colours, 24).find("\x1b[30m\x1b[47m"), std::string::npos) << Line(colours, 24);

  pane.SendKeys("F3");
  ASSERT_TRUE(Eventually([&] { return directory.Read("keys.txt") == "0 61\n"; })) << directory.Read("keys.txt");
  ASSERT_TRUE(Eventually([&] { return Line(pane.Capture(), 10) == "Key 0 61"; }));
  // Each key once the one before has arrived: an ESC with a q hard behind it is Alt-Q.
  std::string expected = "0 61\n";
  for (const auto& [key, codes] : {std::pair{"M-d", "0 32\n"}, {"F10", "0 68\n"}, {"Escape", "27 0\n"}}) {
    pane.SendKeys(key);
    expected += codes;
    ASSERT_TRUE(Eventually([&] { return directory.Read("keys.txt") == expected; })) << directory.Read("keys.txt");
  }
  pane.SendKeys("q");
  ASSERT_TRUE(Eventually([&] { return directory.Has("stty.txt") && !directory.Read("stty.txt").empty(); }));

  // Handed back: cooked again, and the report readable below the last row.
  const std::string settings = directory.Read("stty.txt");
  EXPECT_NE(settings.find(" icanon"), std::string::npos) << settings;
  EXPECT_NE(settings.find(" echo "), std::string::npos) << settings;
  EXPECT_NE(settings.find(" icrnl"), std::string::npos) << settings;
  EXPECT_NE(settings.find("susp = ^Z"), std::string::npos) << settings;
  ASSERT_TRUE(Eventually([&] { return (screen = pane.Capture()).find("Ended with") != std::string::npos; }));
  // The report's line starts below the bar and its line end scrolls once more.
  EXPECT_EQ(Line(screen, 22), " Status bar") << screen;
  EXPECT_EQ(Line(screen, 24), "Ended with exit code 0") << screen;
}

TEST(SysopTerminal, AFaultHandsTheTerminalBackToo) {
  if (TmuxMissing()) GTEST_SKIP() << "tmux is not installed";
  TempDir directory;
  const std::string stty = directory.File("stty.txt");
  TmuxPane pane(Probe() + " show " + directory.File("keys.txt") + "; stty -a > " + stty + "; exec sleep 60");
  ASSERT_TRUE(pane.Started());
  ASSERT_TRUE(Eventually([&] { return pane.Capture().find("Console line") != std::string::npos; }));
  pane.SendKeys("f");
  ASSERT_TRUE(Eventually([&] { return directory.Has("stty.txt") && !directory.Read("stty.txt").empty(); }));
  const std::string settings = directory.Read("stty.txt");
  EXPECT_NE(settings.find(" icanon"), std::string::npos) << settings;
  EXPECT_NE(settings.find(" echo "), std::string::npos) << settings;
  std::string screen;
  ASSERT_TRUE(Eventually([&] { return (screen = pane.Capture()).find("Runtime error 216") != std::string::npos; }))
      << screen;
  EXPECT_NE(screen.find("Ended with exit code 216\nRuntime error 216 at "), std::string::npos) << screen;
}

TEST(ScriptedSession, KeysComeFromPipedInputUntilItEnds) {
  // F3, Alt-D, and an ESC at the very end, which nothing can follow.
  const ProcessResult result = RunWithUtf8({Probe(), "keys"},
                                           "a\x1bOR\x1b"
                                           "dq\n\x1b");
  EXPECT_FALSE(result.TimedOut);
  EXPECT_EQ(result.ExitCode, 0);
  EXPECT_EQ(result.Out, "97\n0\n61\n0\n32\n113\n10\n27\n");
}

TEST(ScriptedSession, NoKeysAreReadFromTheCallersLine) {
  const ProcessResult result = RunWithUtf8({Probe(), "keys", "line"}, "abc");
  EXPECT_FALSE(result.TimedOut);
  EXPECT_EQ(result.ExitCode, 0);
  EXPECT_EQ(result.Out, "");
}

}  // namespace
