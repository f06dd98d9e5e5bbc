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

#include "ranking/rank_tables.h"
#include "tests/fuzz/harness.h"
#include "tests/fuzz/ranking_run.h"
#include "userbase/mystic_format.h"
#include "userbase/user_base_kind.h"
#include "userbase/user_base_signature.h"
#include "userbase/wwiv_format.h"

namespace {

constexpr UserBaseKind Kind = UserBaseKind::USER_BASE_KIND;
constexpr bool IsMystic = Kind == UserBaseKind::Mystic;
// Both Mystic layouts frame the file alike.
constexpr const UserFileFormat& Format = IsMystic ? Mystic110UserFile : WwivUserFile;

// What holds after any pass that ends: the lists in order, those of a
// measure the base does not keep marked so.
void ExpectSoundLists() {
  for (int number = 1; number <= RankListCount; ++number) {
    const RankList& list = Rankings.Lists[number];
    const bool top = number % 2 == 1;
    Expect(list.Kept == MeasuresKeptBy(Kind).KeepsList(number), "a list marked against what the base keeps");
    for (int entry = 1; entry < list.Taken; ++entry) {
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

// WWIV's own shape, which a WWIV base must have: record 0 as WWIV leaves it,
// all zeros, and the sysop's name in record 1 text ended by a NUL.
bool WwivShaped(std::string_view users) {
  const std::size_t size = WwivUserFile.RecordSize;
  if (users.size() < 2 * size) return false;
  if (!std::all_of(users.begin(), users.begin() + static_cast<std::ptrdiff_t>(size),
                   [](char byte) { return byte == 0; })) {
    return false;
  }
  const std::string_view name = users.substr(size + WwivUserFile.Name.Offset, WwivUserFile.Name.Size);
  const std::size_t end = name.find('\0');
  return end != std::string_view::npos &&
         std::all_of(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(end), [](char c) {
           const auto byte = static_cast<unsigned char>(c);
           return byte >= 32 && byte != 127;
         });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  PrepareFuzzProcess(argc, argv);
  setenv("VALDREK_USERFILE", std::string(SettingNameOf(Kind)).c_str(), 1);
  std::filesystem::create_directories("bbs/data");
  std::filesystem::create_directories("elsewhere");
  setenv("mysticbbs", (std::filesystem::current_path() / "elsewhere").c_str(), 1);
  AnswerEveryKeyAtOnce();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view users(reinterpret_cast<const char*>(data), size);
  if (IsMystic) users = PlaceMysticFiles(users);
  WriteInputFile("bbs/data/base", reinterpret_cast<const std::uint8_t*>(users.data()), users.size());
  const RankingRun run = RankAndShowBulletin("BBS/DATA/BASE", 1 + static_cast<int>(size % RankListCount));
  const std::optional<ProgramEnd>& outcome = run.Outcome;

  const std::size_t records = users.size() / Format.RecordSize;
  const bool notWhole =
      records < Format.LeadingRecords || users.size() % Format.RecordSize != 0 || users.starts_with(SqliteFileHeader);
  const bool refused = notWhole || (!IsMystic && !WwivShaped(users));
  // Mystic may refuse a whole file too: its version may not be told.
  if (refused || !IsMystic) ExpectOutcome(outcome, refused ? std::optional(EndedWithFault(100)) : std::nullopt);
  if (outcome) {
    ExpectOutcome(outcome, EndedWithFault(100));
    return 0;
  }
  Expect(run.UsersShown == static_cast<std::int32_t>(records - Format.LeadingRecords), "users lost or added");
  ExpectSoundLists();
  return 0;
}
