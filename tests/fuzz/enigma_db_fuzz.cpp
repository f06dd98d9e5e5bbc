// The ENiGMA user base the door's way: the input is the bytes of
// user.sqlite3, opened read-only as the state of its files says and walked
// into the eighteen lists. SQLite stands up to any file; what is fuzzed here
// is the door's handling of what SQLite says of it.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <optional>

#include "ranking/rank_tables.h"
#include "ranking/ranking_pass.h"
#include "tests/fuzz/harness.h"

namespace {

void RankTheBase() { RankUserBase({UserBaseKind::Enigma, "user.sqlite3"}); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  PrepareFuzzProcess(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  WriteInputFile("user.sqlite3", data, size);
  const int descriptors = NextFreeDescriptor();
  const std::optional<ProgramEnd> outcome = RunUntilEnd(RankTheBase);
  Expect(NextFreeDescriptor() == descriptors, "a descriptor left open");
  // Fault 100 for a file that is broken or of another kind, 5 for one that
  // cannot be read without a file made beside it.
  Expect(!outcome || outcome == EndedWithFault(100) || outcome == EndedWithFault(5),
         "an end other than fault 100 or 5");
  for (int number = 1; number <= RankListCount; ++number) {
    const RankList& list = Rankings.Lists[number];
    for (int entry = 1; entry < RankedEntries; ++entry) {
      const bool top = number % 2 == 1;
      Expect(top ? list.Values[entry] >= list.Values[entry + 1] : list.Values[entry] <= list.Values[entry + 1],
             "a list out of order");
    }
  }
  return 0;
}
