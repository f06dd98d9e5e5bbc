// The ranking pass over the BBS user file, every user offered to the eighteen
// lists, in a local ANSI session with its user counter, and then one of the
// bulletins, which shows the names as the file holds them; the input is the
// file's bytes. Built once for each layout: USER_FILE_FORMAT names it.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "app/bulletins.h"
#include "localscreen/local_console.h"
#include "localscreen/video_memory.h"
#include "localscreen/wait.h"
#include "ranking/rank_tables.h"
#include "ranking/ranking_pass.h"
#include "ranking/stats_config.h"
#include "session/session.h"
#include "tests/fuzz/harness.h"
#include "userbase/user_file_format.h"

namespace {

constexpr const UserFileFormat& Format = USER_FILE_FORMAT;
constexpr int CounterRow = 10;
constexpr int CounterColumn = 19;

// The last user number the pass showed: the counter is rewritten in place
// and never gets shorter, so its digits are the last number's.
std::int32_t ShownUserNumber() {
  std::int32_t number = 0;
  for (int column = CounterColumn; column <= ScreenColumns; ++column) {
    const std::uint8_t character =
        ColourTextScreen[static_cast<std::size_t>((CounterRow - 1) * ScreenColumns + column - 1)].Character;
    if (character < '0' || character > '9') break;
    number = number * 10 + (character - '0');
  }
  return number;
}

// The sysop answers the bulletin's key bar at once.
class EnterKeyWaiter final : public Waiter {
 public:
  bool KeyPressed() override { return true; }
  std::uint8_t ReadKey() override { return '\r'; }
  bool KeysEnded() override { return false; }
  void WaitForInput(const FossilWaitSet&, int) override {}
  void Pause(int) override {}
};

EnterKeyWaiter enterKey;
int bulletinShown = 1;
std::int32_t usersShown = -1;

void RankAndShowBulletin() {
  RunRankingPass();
  usersShown = ShownUserNumber();
  ShowBulletin(bulletinShown);
}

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
  UseWaiter(enterKey);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  WriteInputFile("USER.LST", data, size);
  SetToolkitDefaults();
  Session.GraphicsMode = 1;
  Config.UserFilePath = "user.lst";
  InitRankTables();
  ClearLocalRows(Row{1}, Row{ScreenRows});
  bulletinShown = 1 + static_cast<int>(size % RankListCount);
  usersShown = -1;
  const int descriptors = NextFreeDescriptor();
  const std::optional<ProgramEnd> outcome = RunUntilEnd(RankAndShowBulletin);
  Expect(NextFreeDescriptor() == descriptors, "a descriptor left open");

  const std::size_t records = size / Format.RecordSize;
  const bool cutShort = records < Format.LeadingRecords || size % Format.RecordSize != 0;
  ExpectOutcome(outcome, cutShort ? std::optional(EndedWithFault(100)) : std::nullopt);
  if (!cutShort) {
    Expect(usersShown == static_cast<std::int32_t>(records - Format.LeadingRecords), "users lost or added");
  }
  ExpectSoundLists();
  return 0;
}
