#pragma once

// The sysop's console: the FOSSIL warning, the termination report, the run-time's
// fault message. It is standard output, or standard error while standard
// output carries the caller's line; the caller never sees it, so a console
// that is the caller's line too takes no text at all. As on the PC,
// console text also lands on the local screen once that has registered as
// the console's mirror (a line end there is CR LF); while the mirror is shown
// on the console's terminal, the text reaches the terminal that way and is
// not written to it directly. Once nobody reads
// the console any more (its terminal hung up, its pipe closed), its text is
// dropped rather than made a fault.

#include <string_view>

// A failed write is fault 101 or the DOS code, until the process is ending.
void ConsoleWrite(std::string_view text);
void ConsoleLine(std::string_view text);
void ConsoleWriteUnchecked(std::string_view text);  // for the run-time's last words
void ConsoleLineUnchecked(std::string_view text);   // for the words just before a fault
// Not on the local screen, which shows the sysop its own notice.
void ConsoleLineOffScreen(std::string_view text);

// The local screen, which the toolkit start-up binds to the console.
struct ConsoleMirror {
  void (*Write)(std::string_view text) = nullptr;
  bool (*ShownOnConsole)() = nullptr;
};
void MirrorConsole(ConsoleMirror mirror);

// Until the door knows whose its standard streams are (the drop file names the
// port, and the port's line is open or there is none), console text is held
// back; settling lets it go where console text goes, or nowhere.
void HoldConsole();
bool ConsoleHeld();
void SettleConsole();

void MoveConsoleToStandardError();
int ConsoleDescriptor();
