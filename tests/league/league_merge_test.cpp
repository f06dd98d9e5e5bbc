/*
 * Runs MergeLeague on the signed packets of three boards and compares the league, the refusals and
 * the new state with results worked out by hand. The fixture's Inbox gives the good packets; tests
 * add older or hostile ones and feed the state of one merge into the next, as nightly runs would.
 * The order of members_ matters: it breaks ties between boards and gives the indexes in Counted.
 * The last test covers how names and messages are made printable.
 */
#include "league/league_merge.h"

#include <gtest/gtest.h>

#include "league_fixture.h"

namespace {

constexpr std::int64_t Now = 1'800'000'000;
// 20833 is Now in whole days, 1'800'000'000 / 86'400 rounded down, so the two must change
// together.
const MergeClock Clock{Now, 20833};

class LeagueMergeTest : public ::testing::Test {
 protected:
  TestBoard telegard_{"Telegard Tavern", 1};
  TestBoard synchronet_{"Sync Station", 2};
  TestBoard mystic_{"Mystic Mill", 3};
  std::vector<LeagueMember> members_{telegard_.Member(), synchronet_.Member(), mystic_.Member()};

  // The three boards' lists, each as its board ranked them.
  std::vector<InboxPacket> Inbox() const {
    LeagueScope telegard = ScopeWith(std::nullopt, {{1,
                                                     {{"T1", 100},
                                                      {"T2", 99},
                                                      {"T3", 98},
                                                      {"T4", 97},
                                                      {"T5", 96},
                                                      {"T6", 95},
                                                      {"T7", 94},
                                                      {"T8", 93},
                                                      {"T9", 92},
                                                      {"T10", 91}}},
                                                    {5, {{"Ann", 50}, {"Al", 30}}},
                                                    {6, {{"Al", 1}, {"Ann", 3}}},
                                                    {7, {{"Ann", 600}}}});
    LeagueScope month = ScopeWith(Period::Month, {{5, {{"Ann", 4}}}});
    LeagueScope synchronet = ScopeWith(std::nullopt, {{1, {{"S1", 95}, {"S2", 5}, {"S3", 1}}},
                                                      {5, {{"Bob", 50}, {"Bea", 30}, {"Ben", 10}}},
                                                      {6, {{"Ben", 1}, {"Bea", 2}}},
                                                      {7, {{"Bob", 700}}}});
    LeagueScope mystic = ScopeWith(std::nullopt, {{5, {{"Cy", 30}}}});
    mystic.Lists[6].Kept = false;  // Mystic keeps no minutes: lists 7 and 8
    mystic.Lists[7].Kept = false;
    // The sequences matter later: with 7 kept for the Telegard board, 8 is new, while 6, or
    // another packet with 7, is a replay.
    return {{"tg.pkt", Signed(telegard_, PacketBody(telegard_, 7, {telegard, month}))},
            {"sync.pkt", Signed(synchronet_, PacketBody(synchronet_, 3, {synchronet}))},
            {"mystic.pkt", Signed(mystic_, PacketBody(mystic_, 9, {mystic}))}};
  }
};

// One list to look up in the merged league. List counts from 1, Counted holds indexes into the
// members, and an empty Of means all time.
struct Expected {
  const char* What;
  std::optional<Period> Of;
  int List;
  ::Entries Want;
  std::vector<std::size_t> Counted;
};

// Keeps the name and value of each entry, in order, as pairs that gtest can compare and print;
// whatever else an entry holds does not count.
std::vector<std::pair<std::string, std::int64_t>> Flat(const ::Entries& entries) {
  std::vector<std::pair<std::string, std::int64_t>> flat;
  for (const LeagueEntry& entry : entries) flat.emplace_back(entry.Name, entry.Value);
  return flat;
}

TEST_F(LeagueMergeTest, MergesAsWorkedOutByHand) {
  const LeagueMerge merge = MergeLeague(Inbox(), members_, {}, Clock, "Net");
  EXPECT_TRUE(merge.Refused.empty());
  ASSERT_EQ(merge.League.Scopes.size(), 2u);  // all time, and the month only the Telegard board ranks
  // Each name gains " @ " and its board. In list 1, T6 and S1 both have 95, and T6 comes first as
  // its board is the earlier member; S1 takes place seven, T9 with 92 the tenth, and T10 with 91
  // falls off. The Mystic board is counted there though it has no entry, because it keeps the
  // list.
  const Expected cases[] = {
      {"equal values across boards go by the members' order, then by each board's",
       std::nullopt,
       5,
       {{"Ann @ Telegard Tavern", 50},
        {"Bob @ Sync Station", 50},
        {"Al @ Telegard Tavern", 30},
        {"Bea @ Sync Station", 30},
        {"Cy @ Mystic Mill", 30},
        {"Ben @ Sync Station", 10}},
       {0, 1, 2}},
      {"ten at most; a board of three users and one with none in the list",
       std::nullopt,
       1,
       {{"T1 @ Telegard Tavern", 100},
        {"T2 @ Telegard Tavern", 99},
        {"T3 @ Telegard Tavern", 98},
        {"T4 @ Telegard Tavern", 97},
        {"T5 @ Telegard Tavern", 96},
        {"T6 @ Telegard Tavern", 95},
        {"S1 @ Sync Station", 95},
        {"T7 @ Telegard Tavern", 94},
        {"T8 @ Telegard Tavern", 93},
        {"T9 @ Telegard Tavern", 92}},
       {0, 1, 2}},
      {"a lowest list goes upward",
       std::nullopt,
       6,
       {{"Al @ Telegard Tavern", 1},
        {"Ben @ Sync Station", 1},
        {"Bea @ Sync Station", 2},
        {"Ann @ Telegard Tavern", 3}},
       {0, 1, 2}},
      {"a measure the Mystic board does not keep leaves it out",
       std::nullopt,
       7,
       {{"Bob @ Sync Station", 700}, {"Ann @ Telegard Tavern", 600}},
       {0, 1}},
      {"a period counts the boards that rank it", Period::Month, 5, {{"Ann @ Telegard Tavern", 4}}, {0}},
  };
  for (const Expected& expected : cases) {
    SCOPED_TRACE(expected.What);
    const LeagueScope& scope = merge.League.Scopes[expected.Of ? 1 : 0];
    EXPECT_EQ(scope.Of, expected.Of);
    EXPECT_EQ(Flat(scope.Lists[expected.List - 1].Entries), Flat(expected.Want));
    EXPECT_EQ(scope.Lists[expected.List - 1].Counted, expected.Counted);
    EXPECT_TRUE(scope.Lists[expected.List - 1].Kept);
  }
  EXPECT_EQ(merge.League.Boards, (std::vector<std::string>{"Telegard Tavern", "Sync Station", "Mystic Mill"}));
  EXPECT_EQ(merge.State.at(KeyText(mystic_.Key)).Sequence, 9u);
}

TEST_F(LeagueMergeTest, AMeasureNoBoardKeepsIsNotKept) {
  // With the Mystic board as the sole member, nobody keeps list 7, so it is marked not kept and
  // counts no board. List 5 stays kept: the mark belongs to a list, not to the board.
  std::vector<LeagueMember> mysticOnly{mystic_.Member()};
  const LeagueMerge merge = MergeLeague({Inbox()[2]}, mysticOnly, {}, Clock, "Net");
  EXPECT_FALSE(merge.League.Scopes[0].Lists[6].Kept);
  EXPECT_TRUE(merge.League.Scopes[0].Lists[6].Counted.empty());
  EXPECT_TRUE(merge.League.Scopes[0].Lists[4].Kept);
}

TEST_F(LeagueMergeTest, TheNewestPacketOfAMemberCountsAndTheSameOneMergesAgain) {
  std::vector<InboxPacket> inbox = Inbox();
  // Its 999 would lead list 5, so it would show at once if the older packet counted. It also comes
  // last in the inbox, so the sequence must decide, not the order of the files.
  LeagueBody older = PacketBody(telegard_, 5, {ScopeWith(std::nullopt, {{5, {{"Old", 999}}}})});
  inbox.push_back({"tg-old.pkt", Signed(telegard_, older)});
  const LeagueMerge first = MergeLeague(inbox, members_, {}, Clock, "Net");
  // With no state yet, sequence 5 is not a replay; it loses to 7 and is passed over without a
  // refusal. Afterwards the state holds 7, which turns 5 into a replay, while 7 with the same
  // digest is taken again.
  EXPECT_TRUE(first.Refused.empty());
  EXPECT_EQ(first.League.Scopes[0].Lists[4].Entries.front().Name, "Ann @ Telegard Tavern");
  // The next night the same packets are there: the newest merges again, the older is a replay.
  const LeagueMerge second = MergeLeague(inbox, members_, first.State, Clock, "Net");
  ASSERT_EQ(second.Refused.size(), 1u);
  EXPECT_EQ(second.Refused[0].File, "tg-old.pkt");
  EXPECT_EQ(BodyJson(second.League), BodyJson(first.League));
}

LeagueBody Tampered(LeagueBody body, void (*change)(LeagueBody&)) {
  change(body);
  return body;
}

TEST_F(LeagueMergeTest, EveryHostilePacketIsRefusedWithItsReasonAndChangesNothing) {
  const TestBoard stranger("Stranger", 9);
  const LeagueMerge clean = MergeLeague(Inbox(), members_, {}, Clock, "Net");
  LeagueState seen = clean.State;
  // Sequence 8 is above the kept 7, so a refusal comes from the case's own fault, and 9999 would
  // lead the list, so a packet let through would change the league.
  const LeagueBody good = PacketBody(telegard_, 8, {ScopeWith(std::nullopt, {{5, {{"Evil", 9999}}}})});
  std::string tampered = Signed(telegard_, good);
  // The length stays the same and the JSON valid, so only the signature can tell the change.
  tampered.replace(tampered.find("Evil"), 4, "Evi1");
  std::string forged = Signed(stranger, good);
  // The 44 characters after the prefix are the signer's key as text. The stranger's signature
  // stays, so the check against the member's key must fail.
  forged.replace(std::string_view("valdrek-league 1 ").size(), 44, KeyText(telegard_.Key));  // claims the member's
  const LeagueBody eleven = Tampered(good, [](LeagueBody& body) { body.Scopes[0].Lists[4].Entries.resize(11); });
  const LeagueBody future = Tampered(good, [](LeagueBody& body) { body.Made = Now + 2 * 24 * 60 * 60; });
  const LeagueBody oldSequence = Tampered(good, [](LeagueBody& body) { body.Sequence = 6; });
  const LeagueBody sameSequence = Tampered(good, [](LeagueBody& body) { body.Sequence = 7; });
  const LeagueBody league = Tampered(good, [](LeagueBody& body) { body.Kind = BodyKind::League; });
  const LeagueBody otherKey = Tampered(good, [](LeagueBody& body) { body.Key = "x"; });
  // These edits are made before signing, so the signature holds and the refusal has to come from
  // reading the body.
  std::string negative = BodyJson(good);
  negative.replace(negative.find("9999"), 4, "-999");
  std::string longName = BodyJson(good);
  longName.replace(longName.find("Evil"), 4, std::string(200, 'e'));
  std::string period = BodyJson(good);
  period.replace(period.find("\"all\""), 5, "\"year\"");
  struct Case {
    const char* What;
    std::string Bytes;
    const char* Reason;
  } cases[] = {
      {"not a league file", "GET / HTTP/1.0\n\n{}", "not a league file"},
      {"from a board not in the members", Signed(stranger, good), "a board not in the members"},
      {"signed by another key than its member's", forged, "not signed by the key of Telegard Tavern"},
      {"a byte changed after signing", tampered, "not signed by the key of Telegard Tavern"},
      {"signed, but no JSON", SignedFile("{\"kind\": ", *telegard_.Secret), "malformed: not JSON"},
      {"nested deeper than any body", SignedFile(std::string(100, '['), *telegard_.Secret), "nested too deep"},
      {"more entries than the lists hold", Signed(telegard_, eleven), "more than 10 entries"},
      {"dated too far in the future", Signed(telegard_, future), "too far in the future"},
      {"a replay of an older sequence", Signed(telegard_, oldSequence), "a replay: sequence 6 is not above 7"},
      {"the last sequence with other bytes", Signed(telegard_, sameSequence), "a replay: sequence 7"},
      {"the hub's league, not a packet", Signed(telegard_, league), "not a board's packet"},
      {"a key field not its signer's", Signed(telegard_, otherKey), "not the one that signed it"},
      {"a value below 0", SignedFile(negative, *telegard_.Secret), "\"value\" is below 0"},
      {"a name too long", SignedFile(longName, *telegard_.Secret), "\"name\" is longer than 144 bytes"},
      {"an unknown period", SignedFile(period, *telegard_.Secret), "no period \"year\""},
  };
  for (const Case& hostile : cases) {
    SCOPED_TRACE(hostile.What);
    std::vector<InboxPacket> inbox = Inbox();
    // Placed between the good packets, so those before and after it must both still merge. Their
    // sequences are already in seen with the same digests, so they are taken again and the hostile
    // one is the sole refusal.
    inbox.insert(inbox.begin() + 1, {"hostile.pkt", hostile.Bytes});
    const LeagueMerge merge = MergeLeague(inbox, members_, seen, Clock, "Net");
    ASSERT_EQ(merge.Refused.size(), 1u);
    EXPECT_EQ(merge.Refused[0].File, "hostile.pkt");
    EXPECT_NE(merge.Refused[0].Reason.find(hostile.Reason), std::string::npos) << merge.Refused[0].Reason;
    EXPECT_EQ(BodyJson(merge.League), BodyJson(clean.League));
    // A refused packet must leave no trace in the state: were a sequence of 8 kept, the member's
    // good packet with 7 would be a replay the next time.
    EXPECT_EQ(LeagueStateText(merge.State), LeagueStateText(clean.State));
  }
}

TEST(ShownName, KeepsUtf8AndTurnsControlCodesAndReorderingIntoQuestionMarks) {
  const struct {
    std::string_view Given;
    std::string_view Shown;
  } cases[] = {
      {"Bj\u00f6rk \u732b", "Bj\u00f6rk \u732b"},
      {"a\x1b[2Jb\r\n", "a?[2Jb??"},
      {"\u202Egnp.exe", "?gnp.exe"},
      {"\xC2\x9B"
       "c1",
       "?c1"},
      {"\xff\xfe", "\uFFFD\uFFFD"},
  };
  // A control or reordering code gives one question mark however many bytes it takes: U+202E has
  // three, and C2 9B is the single code U+009B. The bytes FF and FE, which are not UTF-8, become
  // one U+FFFD each.
  for (const auto& name : cases) EXPECT_EQ(ShownName(name.Given), name.Shown);
  EXPECT_EQ(ShownName(std::string(300, 'x')).size(), MaxNameBytes);
  EXPECT_EQ(Printable("inbox/\n\x1b[31mfake.pkt refused: no period \"\r\"", 1024),
            "inbox/??[31mfake.pkt refused: no period \"?\"");
}

}  // namespace
