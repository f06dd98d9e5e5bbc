// The ranking pass over an ENiGMA user base, in a local ANSI session with
// its user counter, and then one of the bulletins, which shows the names in
// code page 437; the input is the bytes of user.sqlite3, opened read-only as
// the state of its files says. SQLite stands up to any file: what is fuzzed
// here is the door's handling of what SQLite says of it.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <optional>

#include "ranking/rank_tables.h"
#include "tests/fuzz/harness.h"
#include "tests/fuzz/ranking_run.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  PrepareFuzzProcess(argc, argv);
  setenv("VALDREK_USERFILE", "enigma", 1);
  AnswerEveryKeyAtOnce();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  WriteInputFile("user.sqlite3", data, size);
  const RankingRun run = RankAndShowBulletin("user.sqlite3", 1 + static_cast<int>(size % RankListCount));
  // Fault 100 for a file that is damaged or of another kind, 5 for one that
  // cannot be read without a file made beside it.
  Expect(!run.Outcome || run.Outcome == EndedWithFault(100) || run.Outcome == EndedWithFault(5),
         "an end other than fault 100 or 5");
  for (int number = 1; number <= RankListCount; ++number) {
    const RankList& list = Rankings.Lists[number];
    const bool top = number % 2 == 1;
    for (int entry = 1; entry < list.Taken; ++entry) {
      Expect(top ? list.Values[entry] >= list.Values[entry + 1] : list.Values[entry] <= list.Values[entry + 1],
             "a list out of order");
    }
  }
  return 0;
}
