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

#include "app/bulletins.h"
#include "localscreen/local_console.h"
#include "localscreen/video_memory.h"
#include "localscreen/wait.h"
#include "ranking/rank_tables.h"
#include "ranking/ranking_pass.h"
#include "ranking/stats_config.h"
#include "session/session.h"
#include "tests/fuzz/harness.h"
#include "userbase/synchronet_records.h"

namespace {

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
    for (int entry = 1; entry < RankedEntries; ++entry) {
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
  UseWaiter(enterKey);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  WriteInputFile("user.tab", data, size);
  SetToolkitDefaults();
  Session.GraphicsMode = 1;
  Config.UserFilePath = "user.tab";
  InitRankTables();
  ClearLocalRows(Row{1}, Row{ScreenRows});
  bulletinShown = 1 + static_cast<int>(size % RankListCount);
  usersShown = -1;
  const int descriptors = NextFreeDescriptor();
  const std::optional<ProgramEnd> outcome = RunUntilEnd(RankAndShowBulletin);
  Expect(NextFreeDescriptor() == descriptors, "a descriptor left open");

  const std::optional<std::int32_t> users = UsersOfASoundBase({data, size});
  ExpectOutcome(outcome, users ? std::nullopt : std::optional(EndedWithFault(100)));
  if (users) Expect(usersShown == *users, "users lost or added");
  ExpectSoundLists();
  return 0;
}
