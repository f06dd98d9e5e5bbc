#include "platform/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "platform/caller_line.h"
#include "tests/support/temp_dir.h"

namespace {

// What the console's descriptor got while `action` ran; `descriptor` is the
// file standing in for it, for the action to name as the caller's line.
std::string ConsoleDuring(const std::function<void(int descriptor)>& action) {
  TempDir dir;
  const int file = open(dir.File("console").c_str(), O_CREAT | O_RDWR | O_TRUNC, 0600);
  const int saved = dup(ConsoleDescriptor());
  dup2(file, ConsoleDescriptor());
  action(file);
  dup2(saved, ConsoleDescriptor());
  close(saved);
  close(file);
  return dir.Read("console");
}

off_t SizeOf(int descriptor) {
  struct stat status {};
  fstat(descriptor, &status);
  return status.st_size;
}

TEST(Console, HeldTextWaitsUntilItIsKnownWhoseTheConsoleIsAndKeepsItsOrder) {
  const std::string shown = ConsoleDuring([](int console) {
    HoldConsole();
    ConsoleLine("FOSSIL_COM1: descriptor 9 is not open");
    ConsoleWriteUnchecked("Runtime error 2 at 0000:0000.\n");
    EXPECT_EQ(SizeOf(console), 0);
    SettleConsole();
    EXPECT_FALSE(ConsoleHeld());
    ConsoleLine("Normal termination");
  });
  EXPECT_EQ(shown, "FOSSIL_COM1: descriptor 9 is not open\nRuntime error 2 at 0000:0000.\nNormal termination\n");
}

TEST(Console, HeldTextBeyondItsRoomIsCut) {
  const std::string shown = ConsoleDuring([](int) {
    HoldConsole();
    for (int line = 0; line < 100; ++line) ConsoleLine(std::string(99, 'x'));
    SettleConsole();
  });
  EXPECT_EQ(shown.size(), 4096u);
}

// A BBS that gives the door one terminal for its standard input, output and error.
TEST(Console, AConsoleThatIsTheCallersLineTakesNoText) {
  const std::string shown = ConsoleDuring([](int line) {
    HoldConsole();
    ConsoleLine("held, then dropped");
    SetCallerLine(line, line);
    SettleConsole();
    ConsoleLine("Fossil detected");
    ConsoleWriteUnchecked("Runtime error 255 at 0000:0000.\n");
    SetCallerLine(-1, -1);
  });
  EXPECT_EQ(shown, "");
}

}  // namespace
