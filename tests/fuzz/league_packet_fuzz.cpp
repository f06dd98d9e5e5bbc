// The league's readers of what comes from other boards: the input is a
// packet file, split and checked against a member's key, its body parsed
// whether or not the signature holds, and the hub's merge run on it; the
// same bytes as a MEMBERS file and as the hub's state.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "league/league_body.h"
#include "league/league_members.h"
#include "league/league_merge.h"
#include "league/league_state.h"
#include "league/signed_file.h"
#include "platform/cp437.h"
#include "tests/fuzz/harness.h"

namespace {

bool Shown(const std::string& name) {
  if (name.size() > MaxNameBytes) return false;
  std::string_view rest = name;
  while (!rest.empty()) {
    const char32_t character = TakeUtf8Character(rest);
    if (character < 0x20 || (character >= 0x7F && character <= 0x9F)) return false;
  }
  return true;
}

// What the parser lets through is within every bound, and reads back as itself.
void CheckBody(const LeagueBody& body) {
  Expect(!body.Scopes.empty() && body.Scopes.size() <= 1 + PeriodCount, "a count of scopes out of bounds");
  Expect(Shown(body.Board), "a board's name that is not safe to show");
  for (const LeagueScope& scope : body.Scopes) {
    for (const LeagueList& list : scope.Lists) {
      Expect(list.Entries.size() <= RankedEntries, "more entries than a list holds");
      for (const LeagueEntry& entry : list.Entries) {
        Expect(Shown(entry.Name), "a name that is not safe to show");
        Expect(entry.Value >= 0, "a value below 0");
      }
      for (const std::size_t board : list.Counted) Expect(board < body.Boards.size(), "a board counted not named");
    }
  }
  std::string error;
  const std::optional<LeagueBody> again = ParseBody(BodyJson(body), error);
  Expect(again.has_value(), "a body written does not read back");
  if (again) Expect(BodyJson(*again) == BodyJson(body), "a body read back is another");
  const ListSet set = ListSetOf(body);
  Expect(set.Scopes.size() == body.Scopes.size(), "a league's lists lost a scope");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  PrepareFuzzProcess(argc, argv);
  StartSodium();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > MaxPacketBytes) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string error;
  if (const std::optional<SignedParts> parts = SplitSigned(bytes, error)) {
    Expect(parts->Body.size() < bytes.size(), "a body as long as the file");
    if (const std::optional<LeagueBody> body = ParseBody(parts->Body, error)) CheckBody(*body);
    // The signer as the one member: the merge refuses the packet or takes it, and never fails.
    const std::vector<LeagueMember> members{{parts->Key, "Member", ""}};
    const LeagueMerge merge = MergeLeague({{"packet", bytes}}, members, {}, {1'800'000'000, 20833}, "League");
    Expect(merge.Refused.size() <= 1, "one packet refused twice");
    if (!SignatureHolds(*parts, parts->Key)) Expect(merge.Refused.size() == 1, "an unsigned packet taken");
    CheckBody(merge.League);
  }
  if (const std::optional<LeagueBody> body = ParseBody(bytes, error)) CheckBody(*body);
  if (const std::optional<std::vector<LeagueMember>> members = ParseMembers(bytes, error)) {
    for (const LeagueMember& member : *members) Expect(Shown(member.Name) && !member.Name.empty(), "a bad member");
  }
  if (const std::optional<LeagueState> state = ParseLeagueState(bytes, error)) {
    Expect(ParseLeagueState(LeagueStateText(*state), error).has_value(), "a state written does not read back");
  }
  return 0;
}
