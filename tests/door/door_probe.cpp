// The toolkit's start-up in a real process, then what the argument asks:
// "start" nothing more, "startup" reports the session's settings after
// starting on a full screen, "debug MESSAGE" writes a debug
// line, "dropfile [PATH]" reads the drop file (the one PATH names, as the
// command line names it). The clock is fixed; at the end the
// local screen's rows that hold anything and its cursor go to standard error.

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "door/debug_log.h"
#include "door/dropfile.h"
#include "door/startup.h"
#include "door/termination.h"
#include "localscreen/local_console.h"
#include "localscreen/video_memory.h"
#include "platform/release.h"
#include "session/session.h"
#include "tests/support/fake_clock.h"
#include "tests/support/screen_cells.h"

namespace {

FakeClock fixedClock({2026, 12, 22}, {13, 45, 7, 0});

void Write(int descriptor, const std::string& text) {
  [[maybe_unused]] const ssize_t ignored = write(descriptor, text.data(), text.size());
}

void DumpLocalScreen() {
  std::string dump;
  for (int row = 1; row <= ScreenRows; ++row) {
    const std::string text = TrimmedScreenRow(row);
    if (!text.empty()) dump += "row " + std::to_string(row) + ": " + text + "\n";
  }
  const LocalPosition cursor = LocalCursor();
  dump += "cursor " + std::to_string(cursor.Row) + "," + std::to_string(cursor.Column) + "\n";
  Write(STDERR_FILENO, dump);
}

bool IsOpen(int descriptor) { return fcntl(descriptor, F_GETFD) != -1; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string_view scenario = argv[1];
  UseClock(fixedClock);
  AtRelease(DumpLocalScreen);
  if (scenario == "startup") ColourTextScreen.fill(Cell{'#', 0x4E});  // to be cleared
  if (scenario == "closed-descriptors") {
    close(STDIN_FILENO);
    close(STDERR_FILENO);
  }

  const bool named = scenario == "dropfile" && argc > 2;
  const DropFileOfCall dropFile =
      named ? NamedDropFile(argv[2], DropFileKindOf(argv[2]).value_or(DropFileKind::Dorinfo)) : DropFileOfCall{};
  StartToolkit(dropFile);

  if (scenario == "startup") {
    Write(STDOUT_FILENO, "OutputBuffered " + std::to_string(Session.OutputBuffered) + " DebugLog " +
                             std::to_string(Session.DebugLog) + " LocalMode " + std::to_string(Session.LocalMode) +
                             " MinutesLeft " + std::to_string(Session.MinutesLeft) + "\n");
  }
  if (scenario == "debug" && argc > 2) LogDebug(argv[2]);
  if (scenario == "dropfile") GetDorinfo(dropFile);
  if (scenario == "closed-descriptors") {
    const int next = open("/dev/null", O_RDONLY | O_CLOEXEC);
    Write(STDOUT_FILENO, std::string(IsOpen(STDIN_FILENO) && IsOpen(STDERR_FILENO) ? "open" : "closed") +
                             ", next descriptor " + (next > STDERR_FILENO ? "above 2" : "below 3") + "\n");
  }
  EndProgram(ExitReason::Normal);
}
