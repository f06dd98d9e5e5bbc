// The reader of a drop file into a fresh session, then every status page,
// the door's own page 1 among them, drawn from what it read; the input is the
// file's bytes. DROP_FILE_KIND chooses the kind: DORINFO1.DEF found in the
// working directory as the BBS leaves it, or DOOR32.SYS or DOOR.SYS named as
// the command line names them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "app/status_templates.h"
#include "door/dropfile.h"
#include "localscreen/video_memory.h"
#include "session/session.h"
#include "terminal/status_line.h"
#include "tests/fuzz/harness.h"

#ifndef DROP_FILE_KIND
#define DROP_FILE_KIND Dorinfo
#endif

namespace {

constexpr int BarTopRow = 24;
constexpr DropFileKind Kind = DropFileKind::DROP_FILE_KIND;

constexpr const char* InputName() {
  switch (Kind) {
    case DropFileKind::Dorinfo: return "DORINFO1.DEF";
    case DropFileKind::Door32: return "DOOR32.SYS";
    case DropFileKind::DoorSys: return "DOOR.SYS";
  }
  return "";
}

void ExpectSoundSession() {
  Expect(Session.ComPort <= 3, "a port beyond COM4");
  Expect(Session.GraphicsMode <= 1, "a graphics mode other than 0 or 1");
  for (const char character : Session.BoardName.View()) {
    Expect(character < 'a' || character > 'z', "a small letter in the board name");
  }
  const std::string_view node = Session.LineNumber.View();
  Expect(node.size() == 2 && node[0] >= '0' && node[0] <= '9' && node[1] >= '0' && node[1] <= '9',
         "a node number other than two digits");
}

// Every "~" of a template becomes a value or a "?", whatever the drop file held.
void ExpectExpandedBar() {
  for (int cell = (BarTopRow - 1) * ScreenColumns; cell < ScreenRows * ScreenColumns; ++cell) {
    Expect(ColourTextScreen[static_cast<std::size_t>(cell)].Character != '~', "a macro left on the status line");
  }
}

// The other kinds are named on the command line.
DropFileOfCall FuzzedDropFile() {
  return Kind == DropFileKind::Dorinfo ? DropFileOfCall{} : NamedDropFile(InputName(), Kind);
}

void ReadDropFileAndShowPages() {
  GetDorinfo(FuzzedDropFile());
  ExpectSoundSession();
  StoreStatusTemplates();
  for (std::uint8_t page = 1; page <= 10; ++page) {
    SelectStatusPage(page);
    ExpectExpandedBar();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  PrepareFuzzProcess(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  WriteInputFile(InputName(), data, size);
  SetToolkitDefaults();
  const int descriptors = NextFreeDescriptor();
  const std::optional<ProgramEnd> outcome = RunUntilEnd(ReadDropFileAndShowPages);
  Expect(NextFreeDescriptor() == descriptors, "a descriptor left open");
  // The file is there and readable: nothing in it may end the session.
  ExpectOutcome(outcome, std::nullopt);
  return 0;
}
