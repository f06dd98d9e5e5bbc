// The ranking pass over the BBS user file, every user offered to the eighteen
// lists, in a local ANSI session with its user counter, and then one of the
// bulletins, which shows the names as the file holds them; the input is the
// file's bytes. Built once for each layout: USER_FILE_FORMAT names it.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "ranking/rank_tables.h"
#include "tests/fuzz/harness.h"
#include "tests/fuzz/ranking_run.h"
#include "userbase/telegard_format.h"

namespace {

constexpr const UserFileFormat& Format = USER_FILE_FORMAT;

// What holds after any pass, whole or cut short.
void ExpectSoundLists() {
  for (int number = 1; number <= RankListCount; ++number) {
    const RankList& list = Rankings.Lists[number];
    const bool top = number % 2 == 1;
    for (int entry = 1; entry <= RankedEntries; ++entry) {
      Expect(!(list.Names[entry] == "PURGED USER"), "a purged user in a list");
      if (entry == RankedEntries) continue;
      const std::int64_t here = list.Values[entry];
      const std::int64_t next = list.Values[entry + 1];
      Expect(top ? here >= next : here <= next, "a list out of order");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  PrepareFuzzProcess(argc, argv);
  setenv("VALDREK_USERFILE", std::string(Format.SettingName).c_str(), 1);
  AnswerEveryKeyAtOnce();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  WriteInputFile("USER.LST", data, size);
  const RankingRun run = RankAndShowBulletin("user.lst", 1 + static_cast<int>(size % RankListCount));

  const std::size_t records = size / Format.RecordSize;
  const bool cutShort = records < Format.LeadingRecords || size % Format.RecordSize != 0;
  ExpectOutcome(run.Outcome, cutShort ? std::optional(EndedWithFault(100)) : std::nullopt);
  if (!cutShort) {
    Expect(run.UsersShown == static_cast<std::int32_t>(records - Format.LeadingRecords), "users lost or added");
  }
  ExpectSoundLists();
  return 0;
}
