/*
 * Tests the league's parts one at a time: the members and state texts, the settings, the sequence
 * numbers, the key file, the bounded read, and a packet's way out and back. The packet tests fill
 * the global Rankings, let MakePacket sign what OwnListSet gives, then take the result apart with
 * SplitSigned and ParseBody. Rankings outlives a test, so a test that fills it calls
 * InitRankTables first.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "league/bounded_read.h"
#include "league/league_keys.h"
#include "league/league_packet.h"
#include "league/league_state.h"
#include "league_fixture.h"
#include "ranking/league_settings.h"
#include "ranking/period_lists.h"
#include "ranking/stats_config.h"
#include "tests/support/temp_dir.h"
#include "tests/support/working_directory.h"

namespace {

TEST(LeagueMembers, ReadsKeysNamesAndTheNetworksFields) {
  const TestBoard one("One", 1);
  const TestBoard two("Two", 2);
  std::string error;
  // The comment and the blank line yield no member. The first name loses the space and carriage
  // return at its end but keeps the space inside; the second ends at the tab, and the rest of its
  // line goes to Extra.
  const auto members = ParseMembers("# the league\n\n" + KeyText(one.Key) + " One BBS \r\n" + KeyText(two.Key) +
                                        " Two\t2:250/1 https://two.example/packet\n",
                                    error);
  ASSERT_TRUE(members) << error;
  ASSERT_EQ(members->size(), 2u);
  EXPECT_EQ((*members)[0].Name, "One BBS");
  EXPECT_EQ((*members)[1].Key, two.Key);
  EXPECT_EQ((*members)[1].Extra, "2:250/1 https://two.example/packet");
}

TEST(LeagueMembers, ABrokenLineIsNamedByNumber) {
  const TestBoard one("One", 1);
  const struct {
    std::string Text;
    const char* Error;
  } cases[] = {
      {"\nnot-a-key One\n", "line 2: no public key at its start"},
      {KeyText(one.Key) + "\n", "line 1: no board's name after the key"},
      {KeyText(one.Key) + " A\n" + KeyText(one.Key) + " B\n", "line 2: the key of A once more"},
  };
  for (const auto& broken : cases) {
    std::string error;
    EXPECT_FALSE(ParseMembers(broken.Text, error));
    EXPECT_EQ(error, broken.Error);
  }
}

TEST(LeagueState, ReadsWhatItWritesAndRefusesAnythingElse) {
  const TestBoard one("One", 1);
  LeagueState state{{KeyText(one.Key), {42, "abcd"}}};
  std::string error;
  const auto read = ParseLeagueState(LeagueStateText(state), error);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->at(KeyText(one.Key)).Sequence, 42u);
  // A higher sequence is newer whatever its digest. At the kept sequence, 42, the digest decides
  // between the same packet and a replay; below it, even the kept digest does not help.
  EXPECT_EQ(FreshnessOf(*read, KeyText(one.Key), 43, "x"), Freshness::Newer);
  EXPECT_EQ(FreshnessOf(*read, KeyText(one.Key), 42, "abcd"), Freshness::Same);
  EXPECT_EQ(FreshnessOf(*read, KeyText(one.Key), 42, "x"), Freshness::Replay);
  EXPECT_EQ(FreshnessOf(*read, KeyText(one.Key), 41, "abcd"), Freshness::Replay);
  EXPECT_FALSE(ParseLeagueState("garbage\n", error));
  EXPECT_EQ(error, "line 1 is not \"KEY SEQUENCE DIGEST\"");
  EXPECT_FALSE(ParseLeagueState(KeyText(one.Key) + " -1 ab\n", error));
}

TEST(LeagueSettings, EachNameFromTheLookupAnEmptyValueNone) {
  const LeagueSettings settings = LeagueSettingsFrom([](std::string_view name) -> std::optional<std::string> {
    if (name == "league-file") return "/bbs/league.json";
    if (name == "league-hub-key") return "";
    return std::nullopt;
  });
  EXPECT_EQ(settings.File, "/bbs/league.json");
  EXPECT_FALSE(settings.HubKey);
  EXPECT_FALSE(settings.Packet);
}

TEST(LeagueSequence, GrowsPastTheLastKeptAndNeverFallsBelowTheClock) {
  // The result is the larger of the last number plus one and the clock: 5000 gives 5001, while 10
  // gives 11, which is below 1000, so the clock wins. Text that is no number counts as nothing
  // kept.
  EXPECT_EQ(NextSequence(std::nullopt, 1000), 1000u);
  EXPECT_EQ(NextSequence("5000\n", 1000), 5001u);
  EXPECT_EQ(NextSequence("10", 1000), 1000u);
  EXPECT_EQ(NextSequence("junk", 1000), 1000u);
}

// A board of two users: the packet carries the places they took, not the start entries.
TEST(LeaguePacket, CarriesTheBoardsListsSignedAndOnlyThePlacesUsersTook) {
  InitRankTables();
  Config.BbsName = "Ann's BBS";
  PlaceRanked(5, "Ann", 12, NoUtf8Name);
  PlaceRanked(5, "Bob", 3, NoUtf8Name);
  PlaceRanked(6, "Bob", 3, NoUtf8Name);
  // List 7 is marked as one the board does not keep; the body counts its lists from 0, so this
  // shows below as Lists[6].
  Rankings.Lists[7].Kept = false;
  const TestBoard board("Ann's BBS", 4);
  const std::string packet = MakePacket(OwnListSet(), *board.Secret, {1'800'000'000, 77});
  std::string error;
  const std::optional<SignedParts> parts = SplitSigned(packet, error);
  ASSERT_TRUE(parts) << error;
  EXPECT_TRUE(SignatureHolds(*parts, board.Key));
  const std::optional<LeagueBody> body = ParseBody(parts->Body, error);
  ASSERT_TRUE(body) << error;
  EXPECT_EQ(body->Board, "Ann's BBS");
  EXPECT_EQ(body->Key, KeyText(board.Key));
  EXPECT_EQ(body->Sequence, 77u);
  ASSERT_EQ(body->Scopes.size(), 1u);
  EXPECT_EQ(body->Scopes[0].Lists[4].Entries.size(), 2u);
  EXPECT_EQ(body->Scopes[0].Lists[4].Entries[0].Name, "Ann");
  EXPECT_EQ(body->Scopes[0].Lists[5].Entries.size(), 1u);
  EXPECT_TRUE(body->Scopes[0].Lists[0].Entries.empty());
  EXPECT_FALSE(body->Scopes[0].Lists[6].Kept);
}

// The places users took are told by the lists, not by their names: a user
// called None at a list's start value is carried, and merged back as a user.
TEST(LeaguePacket, AUserNamedNoneAtTheStartValueIsAUser) {
  InitRankTables(Rankings, RankFamily::WideCounters);
  Config.BbsName = "Nones";
  // Place 1's start value. With it and the name None, neither name nor value tells the user from a
  // start entry, which leaves the tables' own record of the places taken.
  const std::int64_t start = Rankings.Lists[6].Values[1];
  PlaceRanked(6, "None", start, NoUtf8Name, Rankings, {2, 0});
  const TestBoard board("Nones", 5);
  std::string error;
  const std::string packet = MakePacket(OwnListSet(), *board.Secret, {1, 1});
  const std::optional<SignedParts> parts = SplitSigned(packet, error);
  ASSERT_TRUE(parts) << error;
  const std::optional<LeagueBody> body = ParseBody(parts->Body, error);
  ASSERT_TRUE(body) << error;
  ASSERT_EQ(body->Scopes[0].Lists[5].Entries.size(), 1u);
  EXPECT_EQ(body->Scopes[0].Lists[5].Entries[0].Name, "None");
  EXPECT_EQ(body->Scopes[0].Lists[5].Entries[0].Value, start);
  const ListSet league = ListSetOf(*body);
  const RankList& merged = league.Scopes[0].Tables.Lists[6];
  EXPECT_EQ(merged.Taken, 1);
  EXPECT_TRUE(merged.Holders[1]);
  EXPECT_FALSE(merged.Holders[2]);
  // Rankings is shared, so the wide tables and the user None must not stay behind for later tests.
  InitRankTables();
}

TEST(LeaguePacket, ALeagueShowsAsASetOfListsNamingItsBoards) {
  LeagueBody league;
  league.Kind = BodyKind::League;
  league.Board = "Net";
  league.Boards = {"A", "B"};
  league.Scopes.push_back(ScopeWith(std::nullopt, {{5, {{"Ann @ A", 9}}}}));
  // Counted holds indexes into league.Boards, so 0 and 1 come out as the names A and B. The body's
  // Lists[4] is the tables' Lists[5], and the places in a table start at 1.
  league.Scopes[0].Lists[4].Counted = {0, 1};
  const ListSet set = ListSetOf(league);
  EXPECT_TRUE(set.League);
  EXPECT_EQ(set.Board, "Net");
  const RankList& callers = set.Scopes[0].Tables.Lists[5];
  EXPECT_EQ(callers.Names[1], "Ann @ A");
  EXPECT_EQ(callers.Values[1], 9);
  EXPECT_EQ(callers.Names[2], "None");
  // Its one entry a user's, the other places empty on the page and in lists.json.
  EXPECT_EQ(callers.Taken, 1);
  EXPECT_TRUE(callers.Holders[1]);
  EXPECT_FALSE(callers.Holders[2]);
  EXPECT_EQ(set.Scopes[0].Boards[4], (std::vector<std::string>{"A", "B"}));
}

TEST(LeagueKeys, TheSecretKeyIsMadeOnceWithMode0600AndRefusedWhenOthersMayReadIt) {
  const TempDir node;
  // MakeKeyPair and LoadSecretKey take no path, so the working directory decides where the key
  // file lies.
  const WorkingDirectory inside(node.Path());
  std::string error;
  const std::optional<PublicKey> made = MakeKeyPair(error);
  ASSERT_TRUE(made) << error;
  struct stat status {};
  ASSERT_EQ(stat(node.File(SecretKeyFile).c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  EXPECT_EQ(MakeKeyPair(error), made);  // kept, not made again
  SecretKey secret;
  ASSERT_TRUE(LoadSecretKey(secret, error));
  EXPECT_EQ(PublicKeyOf(secret), *made);
  chmod(node.File(SecretKeyFile).c_str(), 0644);
  EXPECT_FALSE(LoadSecretKey(secret, error));
  EXPECT_NE(error.find("others may read it"), std::string::npos);
}

TEST(BoundedRead, ReadsUpToTheBoundAndNoFurther) {
  const TempDir inbox;
  inbox.Write("small", "12345");
  inbox.Write("large", std::string(6, 'x'));
  // Opening a FIFO for reading normally blocks until a writer comes, and none does here: a reader
  // that did not look at the file's type first could hang the test.
  ASSERT_EQ(mkfifo(inbox.File("fifo").c_str(), 0600), 0);
  std::string error;
  EXPECT_EQ(ReadBounded(inbox.File("small"), 5, error), "12345");
  // The bound itself is allowed: 5 bytes pass, and 6 are refused whole rather than cut to 5.
  EXPECT_FALSE(ReadBounded(inbox.File("large"), 5, error));
  EXPECT_EQ(error, "larger than 5 bytes");
  EXPECT_FALSE(ReadBounded(inbox.File("fifo"), 5, error));
  EXPECT_EQ(error, "not a regular file");
}

}  // namespace
