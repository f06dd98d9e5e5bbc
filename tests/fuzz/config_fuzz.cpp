// The reader of Valdrek.cfg; the input is the file's bytes. The path it
// finds is resolved the way the ranking pass opens it, without the open.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/files.h"
#include "ranking/stats_config.h"
#include "tests/fuzz/harness.h"

namespace {

constexpr std::int16_t BadNumber = 106;

bool HoldsLineEnd(std::string_view line) { return line.find_first_of("\r\n\x1A") != std::string_view::npos; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  PrepareFuzzProcess(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  WriteInputFile("VALDREK.CFG", data, size);
  Config = StatsConfig{};
  const int descriptors = NextFreeDescriptor();
  const std::optional<ProgramEnd> outcome = RunUntilEnd([] { ReadStatsConfig(); });
  Expect(NextFreeDescriptor() == descriptors, "a descriptor left open");
  // A bad number on the third line is the only end a readable file can have.
  if (outcome) {
    ExpectOutcome(outcome, EndedWithFault(BadNumber));
    return 0;
  }
  Expect(!HoldsLineEnd(Config.BbsName.View()), "a line end or Ctrl-Z in the BBS name");
  Expect(!HoldsLineEnd(Config.UserFilePath), "a line end or Ctrl-Z in the user file path");
  ResolveDosPath(Config.UserFilePath);
  return 0;
}
