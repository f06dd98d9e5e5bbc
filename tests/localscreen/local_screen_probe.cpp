// The local screen and keyboard in a real process. "show KEYFILE" fills the
// screen, shows it on the terminal and writes every key it reads to KEYFILE
// until q, or faults at f; "keys [line]" prints the codes of the keys on standard input until
// none can come, after being told that stdin/stdout are the caller's line.

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "localscreen/keyboard.h"
#include "localscreen/local_console.h"
#include "localscreen/local_terminal.h"
#include "platform/caller_line.h"
#include "platform/console.h"
#include "platform/release.h"
#include "platform/runtime.h"
#include "screen/blocks.h"
#include "screen/video.h"

namespace {

std::string keyFile;

void WaitForKey() {
  const KeyboardWait wait = KeyboardWaitFor();
  pollfd watched{wait.Descriptor, POLLIN, 0};
  poll(&watched, wait.Descriptor < 0 ? 0 : 1, wait.MaxMilliseconds < 0 ? 1000 : wait.MaxMilliseconds);
}

void RecordKey(const std::string& line) {
  const int file = open(keyFile.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (file < 0) return;
  [[maybe_unused]] const ssize_t written = write(file, line.data(), line.size());
  close(file);
}

// As the door's exit path does: hand the terminal back, then report.
void Report() {
  ReleasePlatform();
  ConsoleLine("Ended with exit code " + std::to_string(RunTime.ExitCode));
}

__attribute__((noinline)) void CrashByNullPointer() {
  volatile int* nowhere = nullptr;
  *nowhere = 1;
}

void FillScreen() {
  const std::string_view top =
      "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB";
  ScreenWrite(Column{1}, Row{1}, MakeAttr(Yellow, OnBlue), top);
  ScreenWrite(Column{1}, Row{2}, MakeAttr(Yellow, OnBlue), "\xBA Valdrek local screen\xBA");
  ScreenWrite(Column{1}, Row{3}, MakeAttr(Yellow, OnBlue),
              "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC");
  ScreenWrite(Column{1}, Row{4}, MakeAttr(LightRed, OnBlack), "\xFE red square");
  ScreenWrite(Column{1}, Row{5}, MakeAttr(Green, OnBlack), "green \xB3\xC4\xDA\xBF\xC0\xD9\xB1\xDB");
  LocalConsoleWrite("\x1b[7;1H\x1b[0;1;36;40mthrough the console driver");
  DrawWindow(Column{1}, Row{24}, Column{80}, Row{25}, Black, OnLightGrey, FrameBlank);
  ScreenWrite(Column{2}, Row{24}, 0x70, "Status bar");
  SetLocalCursor(Row{9}, Column{1});
}

[[noreturn]] void Show() {
  ExitProc = Report;
  FillScreen();
  ConsoleLine("Console line");
  RefreshLocalScreen();
  while (true) {
    if (!KeyPressed()) {
      // A pane that goes away takes the probe with it.
      if (HangupReceived() || KeyboardWaitFor().Descriptor < 0) Halt(1);
      WaitForKey();
      continue;
    }
    const std::uint8_t code = ReadKey();
    const std::uint8_t scan = code == 0 ? ReadKey() : 0;
    RecordKey(std::to_string(code) + " " + std::to_string(scan) + "\n");
    if (code == 'q') Halt(0);
    if (code == 'f') CrashByNullPointer();
    const std::string shown = "Key " + std::to_string(code) + " " + std::to_string(scan) + "   ";
    ScreenWrite(Column{1}, Row{10}, 0x07, shown);
    RefreshLocalScreen();
  }
}

[[noreturn]] void PrintKeys(bool lineOnStdio) {
  if (lineOnStdio) SetCallerLine(STDIN_FILENO, STDOUT_FILENO);
  while (true) {
    if (KeyPressed()) {
      ConsoleLine(std::to_string(ReadKey()));
    } else if (KeyboardWaitFor().Descriptor < 0) {
      Halt(0);
    } else {
      WaitForKey();
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  InstallRunTimeSignals();
  ShowConsoleOnLocalScreen();
  DetectVideo();
  const std::string_view mode = argc > 1 ? argv[1] : "";
  if (mode == "show" && argc > 2) {
    keyFile = argv[2];
    Show();
  }
  if (mode == "keys") PrintKeys(argc > 2 && std::string_view(argv[2]) == "line");
  return 2;
}
