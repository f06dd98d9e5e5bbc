// bench-league-merge: the hub's merge of many boards' packets. Every board
// sends the lists of all time and of the four periods, each list full (ten
// entries, names of 20 to 36 characters; --all-time: all time's alone, as
// from a board without a history); the packets are made and signed
// first, then merged for a number of rounds: each signature checked, each
// body parsed, the newest packet of each member kept and the lists merged,
// then the league's lists.json and index.html written in memory. Prints the
// medians (goal: well under a second for 1,000 boards) and the peak memory
// before and after the merges: a packet holds lists, not users, so the
// memory follows the number of boards, never that of their users.

#include <sodium.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "app/lists_json.h"
#include "app/ranked_lists_page.h"
#include "bench/bench_support.h"
#include "league/league_body.h"
#include "league/league_merge.h"

namespace {

constexpr const char* Usage =
    "Usage: bench-league-merge [--boards N] [--rounds N] [--all-time]\n"
    "  --boards N  boards in the league, each with one packet (default 1000)\n"
    "  --rounds N  merges measured (default 5)\n"
    "  --all-time  packets of boards without a history: the all-time lists only\n";

using Seconds = std::chrono::duration<double>;

std::string Name(std::mt19937& random) {
  std::uniform_int_distribution<int> length(20, 36);
  std::uniform_int_distribution<int> letter('A', 'Z');
  std::string name(static_cast<std::size_t>(length(random)), ' ');
  for (char& character : name) character = static_cast<char>(letter(random));
  return name;
}

LeagueScope FullScope(std::optional<Period> period, std::mt19937& random) {
  LeagueScope scope;
  scope.Of = period;
  std::uniform_int_distribution<std::int64_t> value(0, 100000);
  for (int number = 1; number <= RankListCount; ++number) {
    std::vector<std::int64_t> values(RankedEntries);
    for (std::int64_t& each : values) each = value(random);
    std::sort(values.begin(), values.end());
    if (number % 2 == 1) std::reverse(values.begin(), values.end());
    for (const std::int64_t each : values) scope.Lists[number - 1].Entries.push_back({Name(random), each});
  }
  return scope;
}

struct League {
  std::vector<LeagueMember> Members;
  std::vector<InboxPacket> Inbox;
};

League MakeLeague(long boards, bool periods) {
  League league;
  std::mt19937 random(28);
  for (long board = 0; board < boards; ++board) {
    SecretKey secret;
    PublicKey key{};
    crypto_sign_keypair(key.data(), secret.Bytes.data());
    const std::string name = "Board " + std::to_string(board + 1);
    league.Members.push_back({key, name, ""});
    LeagueBody body;
    body.Board = name;
    body.Key = KeyText(key);
    body.Made = 1'800'000'000;
    body.Sequence = 1'800'000'000;
    body.Scopes.push_back(FullScope(std::nullopt, random));
    for (const Period period : AllPeriods) {
      if (periods) body.Scopes.push_back(FullScope(period, random));
    }
    league.Inbox.push_back({name + ".pkt", SignedFile(BodyJson(body), secret)});
  }
  return league;
}

}  // namespace

int main(int argc, char** argv) {
  long boards = 1000;
  long rounds = 5;
  bool periods = true;
  for (int index = 1; index < argc; ++index) {
    const std::string option = argv[index];
    if (option == "--all-time") {
      periods = false;
      continue;
    }
    long* target = option == "--boards" ? &boards : option == "--rounds" ? &rounds : nullptr;
    if (target == nullptr || index + 1 >= argc || !ParsePositiveNumber(argv[++index], *target)) {
      std::fputs(Usage, stderr);
      return option == "--help" ? 0 : 64;
    }
  }
  if (sodium_init() < 0) return 1;
  const League league = MakeLeague(boards, periods);
  std::size_t bytes = 0;
  for (const InboxPacket& packet : league.Inbox) bytes += packet.Bytes.size();
  const double before = PeakMegabytes();
  std::printf("%ld boards, packets of %.1f KB on average, %.1f MB in all\n", boards,
              static_cast<double>(bytes) / static_cast<double>(boards) / 1024.0,
              static_cast<double>(bytes) / 1048576.0);
  std::vector<double> merges;
  std::vector<double> writes;
  const RankingTime ranked{"2027-01-04T04:15:00+01:00", "4 January 2027, 04:15 CET"};
  for (long round = 1; round <= rounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    const LeagueMerge merge = MergeLeague(league.Inbox, league.Members, {}, {1'800'000'000, 20833}, "Bench League");
    const auto merged = std::chrono::steady_clock::now();
    const ListSet set = ListSetOf(merge.League);
    std::string problem;
    const std::size_t written = ListsJson(set, ranked).size() +
                                RankedListsHtml(set, ranked, std::nullopt, problem).size() +
                                BodyJson(merge.League).size();
    const auto done = std::chrono::steady_clock::now();
    merges.push_back(Seconds(merged - start).count());
    writes.push_back(Seconds(done - merged).count());
    std::printf("round %ld: merge %.3f s (%zu refused), pages and league.json %.3f s (%zu bytes)\n", round,
                merges.back(), merge.Refused.size(), writes.back(), written);
  }
  std::printf("median: merge %.3f s, pages and league.json %.3f s\n", Median(merges), Median(writes));
  std::printf("peak memory: %.1f MB with the packets made, %.1f MB after the merges\n", before, PeakMegabytes());
  return 0;
}
