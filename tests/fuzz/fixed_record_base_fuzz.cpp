// The ranking pass over another package's base of fixed-size records, every
// user offered to the eighteen lists, in a local ANSI session with its user
// counter, and then one of the bulletins. Built once for each kind:
// USER_BASE_KIND is Wwiv (the input is user.lst) or Mystic, whose input also
// chooses where mystic.dat lies and holds it, so that the version is told
// from a fuzzed mystic.dat or from the records:
//   byte 0     where mystic.dat is: 0 nowhere, 1 beside the data folder,
//              2 in the folder mysticbbs names (the byte modulo 3)
//   byte 1     its length L
//   L bytes    mystic.dat
//   the rest   data/users.dat

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/bulletins.h"
#include "localscreen/local_console.h"
#include "localscreen/video_memory.h"
#include "localscreen/wait.h"
#include "ranking/rank_tables.h"
#include "ranking/ranking_pass.h"
#include "ranking/stats_config.h"
#include "session/session.h"
#include "tests/fuzz/harness.h"
#include "userbase/mystic_user_file.h"
#include "userbase/user_base_kind.h"
#include "userbase/wwiv_user_file.h"

namespace {

constexpr UserBaseKind Kind = UserBaseKind::USER_BASE_KIND;
constexpr bool IsMystic = Kind == UserBaseKind::Mystic;
// Both Mystic layouts frame the file alike.
constexpr const UserFileFormat& Format = IsMystic ? Mystic110UserFile : WwivUserFile;
constexpr int CounterRow = 10;
constexpr int CounterColumn = 19;
constexpr std::string_view SqliteHeader{"SQLite format 3\0", 16};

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

// What holds after any pass that ends: the lists in order, those of a
// measure the base does not keep marked so.
void ExpectSoundLists() {
  for (int number = 1; number <= RankListCount; ++number) {
    const RankList& list = Rankings.Lists[number];
    const bool top = number % 2 == 1;
    Expect(list.Kept == Format.Kept.KeepsList(number), "a list marked against what the base keeps");
    for (int entry = 1; entry < RankedEntries; ++entry) {
      const std::int64_t here = list.Values[entry];
      const std::int64_t next = list.Values[entry + 1];
      Expect(top ? here >= next : here <= next, "a list out of order");
    }
  }
}

// The Mystic input's parts, written where they belong; the users' bytes.
std::string_view PlaceMysticFiles(std::string_view input) {
  std::error_code ignored;
  std::filesystem::remove("bbs/mystic.dat", ignored);
  std::filesystem::remove("elsewhere/mystic.dat", ignored);
  const int place = input.empty() ? 0 : static_cast<unsigned char>(input[0]) % 3;
  input.remove_prefix(std::min<std::size_t>(input.size(), 1));
  const std::size_t length = input.empty() ? 0 : static_cast<unsigned char>(input[0]);
  input.remove_prefix(std::min<std::size_t>(input.size(), 1));
  const std::string_view mysticDat = input.substr(0, length);
  input.remove_prefix(mysticDat.size());
  if (place != 0) {
    WriteInputFile(place == 1 ? "bbs/mystic.dat" : "elsewhere/mystic.dat",
                   reinterpret_cast<const std::uint8_t*>(mysticDat.data()), mysticDat.size());
  }
  return input;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  PrepareFuzzProcess(argc, argv);
  setenv("VALDREK_USERFILE", std::string(SettingNameOf(Kind)).c_str(), 1);
  std::filesystem::create_directories("bbs/data");
  std::filesystem::create_directories("elsewhere");
  setenv("mysticbbs", (std::filesystem::current_path() / "elsewhere").c_str(), 1);
  UseWaiter(enterKey);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view users(reinterpret_cast<const char*>(data), size);
  if (IsMystic) users = PlaceMysticFiles(users);
  WriteInputFile("bbs/data/base", reinterpret_cast<const std::uint8_t*>(users.data()), users.size());
  SetToolkitDefaults();
  Session.GraphicsMode = 1;
  Config.UserFilePath = "BBS/DATA/BASE";
  InitRankTables();
  ClearLocalRows(Row{1}, Row{ScreenRows});
  bulletinShown = 1 + static_cast<int>(size % RankListCount);
  usersShown = -1;
  const int descriptors = NextFreeDescriptor();
  const std::optional<ProgramEnd> outcome = RunUntilEnd(RankAndShowBulletin);
  Expect(NextFreeDescriptor() == descriptors, "a descriptor left open");

  const std::size_t records = users.size() / Format.RecordSize;
  const bool notWhole =
      records < Format.LeadingRecords || users.size() % Format.RecordSize != 0 || users.starts_with(SqliteHeader);
  // Mystic may refuse a whole file too: its version may not be told.
  if (notWhole || !IsMystic) ExpectOutcome(outcome, notWhole ? std::optional(EndedWithFault(100)) : std::nullopt);
  if (outcome) {
    ExpectOutcome(outcome, EndedWithFault(100));
    return 0;
  }
  Expect(usersShown == static_cast<std::int32_t>(records - Format.LeadingRecords), "users lost or added");
  ExpectSoundLists();
  return 0;
}
