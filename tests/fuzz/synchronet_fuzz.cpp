// The ranking pass over a Synchronet user base, every user offered to the
// eighteen lists, in a local ANSI session with its user counter, and then
// one of the bulletins; the input is the file's bytes, a user.tab or a
// user.dat as its first record tells.

#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "ranking/rank_tables.h"
#include "tests/fuzz/harness.h"
#include "tests/fuzz/ranking_run.h"
#include "userbase/synchronet_records.h"

namespace {

// The users a whole, sound base of these bytes holds; none when the base
// must end with a fault: no layout, a record cut short or one whose line
// does not end where the layout's does.
std::optional<std::int32_t> UsersOfASoundBase(std::span<const unsigned char> bytes) {
  std::string problem;
  const std::optional<SynchronetShape> shape =
      SynchronetShapeOf(bytes.first(std::min(bytes.size(), MaxUserTabRecordSize)), problem);
  if (!shape || bytes.size() % shape->RecordSize != 0) return std::nullopt;
  const std::size_t records = bytes.size() / shape->RecordSize;
  for (std::size_t record = 1; record < records; ++record) {
    if (!EndsItsLine(*shape, bytes.subspan(record * shape->RecordSize, shape->RecordSize))) return std::nullopt;
  }
  return static_cast<std::int32_t>(records - 1);
}

void ExpectSoundLists() {
  for (int number = 1; number <= RankListCount; ++number) {
    const RankList& list = Rankings.Lists[number];
    const bool top = number % 2 == 1;
    for (int entry = 1; entry < list.Taken; ++entry) {
      const std::int64_t here = list.Values[entry];
      const std::int64_t next = list.Values[entry + 1];
      Expect(top ? here >= next : here <= next, "a list out of order");
      Expect(here >= 0, "a negative count, which Synchronet cannot hold");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  PrepareFuzzProcess(argc, argv);
  setenv("VALDREK_USERFILE", "synchronet", 1);
  AnswerEveryKeyAtOnce();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  WriteInputFile("user.tab", data, size);
  const RankingRun run = RankAndShowBulletin("user.tab", 1 + static_cast<int>(size % RankListCount));

  const std::optional<std::int32_t> users = UsersOfASoundBase({data, size});
  ExpectOutcome(run.Outcome, users ? std::nullopt : std::optional(EndedWithFault(100)));
  if (users) Expect(run.UsersShown == *users, "users lost or added");
  ExpectSoundLists();
  return 0;
}
