#include "ranking/standing.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "ranking/user_offers.h"

namespace {

UserEntry User(std::int32_t number, const std::string& name, std::int64_t value, std::int64_t calls = 1) {
  UserEntry user;
  user.UserNumber = number;
  user.Record.Name = std::string_view(name);
  UserRecord& r = user.Record;
  r.MessagesPosted = r.PrivateMailPosted = r.Uploads = r.Downloads = r.UploadK = r.DownloadK = r.MinutesOnline = value;
  r.Calls = calls;
  return user;
}

CallerIdentity Caller(std::int32_t number, const std::string& name, const std::string& realName = "",
                      bool sysop = false) {
  CallerIdentity caller;
  caller.Number = number;
  caller.Name = name;
  caller.RealName = realName;
  caller.NamedAsSysop = sysop;
  return caller;
}

CallerIdentity ByName(const std::string& name) { return Caller(0, name); }

Standing Walk(const CallerIdentity& caller, const std::vector<UserEntry>& users,
              const MeasuresKept& kept = MeasuresKept::All(), RankFamily family = RankFamily::Telegard) {
  StandingPass pass(caller, false);
  pass.Start(kept, family);
  for (const UserEntry& user : users) pass.See(user, user.Ranked, nullptr);
  return pass.Finish(false);
}

struct Expected {
  int List;
  std::int64_t Rank;
  std::int64_t Of;
  std::optional<std::int64_t> Above;
  std::int64_t ToPass;
};

void Check(const TableStanding& table, const Expected& e) {
  const ListPlace& place = table.Places[e.List];
  EXPECT_TRUE(place.Listed) << e.List;
  EXPECT_EQ(place.Rank(), e.Rank) << e.List;
  EXPECT_EQ(place.Of, e.Of) << e.List;
  EXPECT_EQ(place.Above, e.Above) << e.List;
  if (e.Above) {
    EXPECT_EQ(place.ToPass, e.ToPass) << e.List;
  }
}

// Values in the order offered: 5, 7, the caller's 7, 7, 9, 3. Lists 1-14
// keep the earlier of equal values ahead; lists 15-18 put the later ahead.
TEST(Standing, TiesOnBothSidesOfTheCallerAreBrokenAsTheListsBreakThem) {
  const std::vector<UserEntry> users = {User(2, "A", 5), User(3, "B", 7), User(4, "Caller", 7),
                                        User(5, "D", 7), User(6, "E", 9), User(7, "F", 3)};
  const Standing standing = Walk(ByName("caller"), users);
  ASSERT_FALSE(standing.Reason);
  EXPECT_EQ(standing.UserNumber, 4);
  const Expected cases[] = {
      {1, 3, 6, 7, 1},   // E and the earlier B ahead; passing B takes 8
      {2, 4, 6, 7, 1},   // F, A and B ahead; passing B takes 6
      {15, 3, 6, 7, 1},  // E and the later D ahead; D's 7 is passed at 8
      {16, 4, 6, 7, 1},  // F, A and D ahead
      {5, 3, 6, 1, 1},   // one call each: only the earlier A and B ahead
      {6, 3, 6, 1, 1},
  };
  for (const Expected& e : cases) Check(standing.AllTime, e);
}

// The other kinds' lists keep the earlier of equal values ahead in every
// list, take any value in a lowest list and none but above 0 in a top list.
TEST(Standing, WideCountersKeepTheEarlierAheadInEveryList) {
  const std::vector<UserEntry> users = {User(2, "A", 5), User(3, "B", 7), User(4, "Caller", 7), User(5, "D", 7),
                                        User(6, "E", 9), User(7, "F", 3), User(8, "G", 0, 0)};
  const Standing standing = Walk(ByName("caller"), users, MeasuresKept::All(), RankFamily::WideCounters);
  ASSERT_FALSE(standing.Reason);
  const Expected cases[] = {
      {15, 3, 6, 7, 1},  // E and the earlier B ahead, G's 0 not taken
      {16, 5, 7, 7, 1},  // G, F, A and B ahead
      {1, 3, 6, 7, 1},
      {2, 5, 7, 7, 1},
  };
  for (const Expected& e : cases) Check(standing.AllTime, e);
  // G's 0 in a top list: not in it, yet counted from the last place taken.
  const Standing last = Walk(ByName("G"), users, MeasuresKept::All(), RankFamily::WideCounters);
  EXPECT_FALSE(last.AllTime.Places[15].Listed);
  EXPECT_EQ(last.AllTime.Places[15].Of, 6);
  EXPECT_EQ(last.AllTime.Places[15].Above, 3);
  EXPECT_EQ(last.AllTime.Places[15].ToPass, 4) << "F came first: passing its 3 takes 4";
  Check(last.AllTime, {16, 1, 7, std::nullopt, 0});
}

// Every user in turn as the caller: the rank and the value above are those
// of the caller's own entry in the lists the pass fills, whatever the ties.
// Every user of a short board takes the caller's name in turn; each rank
// and value above must be the lists' own.
void CheckAgainstTheLists(const std::vector<UserEntry>& users, RankFamily family) {
  RankTables tables;
  InitRankTables(tables, family);
  for (const UserEntry& user : users) OfferUser(user.Record, tables);
  for (const UserEntry& caller : users) {
    const Standing standing = Walk(ByName(caller.Record.Name.Str()), users, MeasuresKept::All(), family);
    ASSERT_FALSE(standing.Reason);
    for (int list = 1; list <= RankListCount; ++list) {
      int entry = 0;
      for (int k = 1; k <= RankedEntries; ++k) {
        if (tables.Lists[list].Names[k] == caller.Record.Name) entry = k;
      }
      const ListPlace& place = standing.AllTime.Places[list];
      EXPECT_EQ(place.Listed, entry != 0) << "list " << list << " " << caller.Record.Name.Str();
      if (entry == 0) continue;
      EXPECT_EQ(place.Rank(), entry) << "list " << list << " " << caller.Record.Name.Str();
      const std::optional<std::int64_t> above =
          entry > 1 ? std::optional(tables.Lists[list].Values[entry - 1]) : std::nullopt;
      EXPECT_EQ(place.Above, above) << list;
    }
  }
}

TEST(Standing, EveryRankIsTheCallersPlaceInTheListsThemselves) {
  std::mt19937 random(27);
  for (int round = 0; round < 80; ++round) {
    const RankFamily family = round % 2 == 0 ? RankFamily::Telegard : RankFamily::WideCounters;
    std::vector<UserEntry> users;
    for (int index = 0; index < 10; ++index) {
      const std::int64_t value = static_cast<std::int64_t>(random() % 4);
      users.push_back(User(index + 2, 'U' + std::to_string(index), value, static_cast<std::int64_t>(random() % 3)));
    }
    CheckAgainstTheLists(users, family);
  }
}

// Garbled counters at the ends of 64 bits, each measure its own: the
// lowest lists' values are compared inverted, where negating would overflow.
TEST(Standing, CountersAtTheLimitsRankAsTheListsRankThem) {
  constexpr std::array<std::int64_t, 9> Values = {INT64_MIN, INT64_MIN + 1, -1,       0, 1, 2,
                                                  INT32_MAX, INT64_MAX - 1, INT64_MAX};
  std::mt19937 random(64);
  const auto any = [&] { return Values[random() % Values.size()]; };
  for (int round = 0; round < 60; ++round) {
    const RankFamily family = round % 2 == 0 ? RankFamily::Telegard : RankFamily::WideCounters;
    std::vector<UserEntry> users;
    for (int index = 0; index < 10; ++index) {
      UserEntry user = User(index + 2, 'U' + std::to_string(index), 0);
      UserRecord& r = user.Record;
      for (std::int64_t* count : {&r.MessagesPosted, &r.PrivateMailPosted, &r.Uploads, &r.Downloads, &r.UploadK,
                                  &r.DownloadK, &r.MinutesOnline, &r.Calls}) {
        *count = any();
      }
      users.push_back(user);
    }
    CheckAgainstTheLists(users, family);
  }
}

TEST(Standing, TheCallerAtTheVeryBottomIsFirstFromTheBottom) {
  const std::vector<UserEntry> users = {User(2, "A", 50), User(3, "B", 40), User(4, "Caller", 1)};
  const Standing standing = Walk(ByName("Caller"), users);
  Check(standing.AllTime, {1, 3, 3, 40, 40});
  Check(standing.AllTime, {2, 1, 3, std::nullopt, 0});
}

// A 16-bit top list takes no 0, and the ratio list no user without calls:
// not in the list, yet how far the last place is.
TEST(Standing, AValueTheListDoesNotTakeIsNotInTheList) {
  const std::vector<UserEntry> users = {User(2, "A", 4, 2), User(3, "Caller", 0, 0), User(4, "B", 2, 0)};
  const Standing standing = Walk(ByName("Caller"), users);
  const ListPlace& top = standing.AllTime.Places[1];
  EXPECT_FALSE(top.Listed);
  EXPECT_EQ(top.Of, 2);
  EXPECT_EQ(top.Above, 2);
  EXPECT_EQ(top.ToPass, 2) << "B's 2 is reached at 2, and the caller came first";
  EXPECT_FALSE(standing.AllTime.Values[static_cast<std::size_t>(Measure::PostCallRatio)]);
  for (const int ratioList : {3, 4}) {
    EXPECT_FALSE(standing.AllTime.Places[ratioList].Listed);
    EXPECT_EQ(standing.AllTime.Places[ratioList].Of, 1) << "only A has calls";
  }
  Check(standing.AllTime, {15, 3, 3, 2, 3});  // 0 is a value the 32-bit lists take; the later B stays ahead at a tie
}

TEST(Standing, AMeasureNotKeptHasNoPlace) {
  const MeasuresKept kept = MeasuresKept::All().Without(Measure::MinutesOnline);
  const Standing standing = Walk(ByName("Caller"), {User(2, "A", 4), User(3, "Caller", 2)}, kept);
  EXPECT_FALSE(standing.Kept.KeepsList(7));
  EXPECT_FALSE(standing.AllTime.Places[7].Listed);
  EXPECT_EQ(standing.AllTime.Places[7].Of, 0);
  Check(standing.AllTime, {1, 2, 2, 4, 3});
}

// The periods rank only the users with something counted in them, as their lists do.
TEST(Standing, EachPeriodRanksTheIncreasesOfThoseWithSomethingCountedInIt) {
  const auto increase = [](std::int64_t month, std::int64_t week) {
    PeriodCounters counters{};
    counters[IndexOf(Period::Month)].fill(month);
    counters[IndexOf(Period::Week)].fill(week);
    return counters;
  };
  const PeriodCounters a = increase(9, 0), caller = increase(3, 2), b = increase(1, 5), c = increase(0, 0);
  // By name, the users before the caller are kept; by number, with the
  // caller's increases read ahead, each is counted as it comes.
  const auto walk = [&](const CallerIdentity& identity, const PeriodCounters* ahead) {
    StandingPass pass(identity, false);
    pass.Start(MeasuresKept::All(), RankFamily::Telegard);
    if (ahead) pass.Expect(User(3, "Caller", 10), true, ahead);
    pass.See(User(1, "Z", 50), true, &c);  // before the caller, nothing counted in any period
    pass.See(User(2, "A", 100), true, &a);
    pass.See(User(3, "Caller", 10), true, &caller);
    pass.See(User(4, "B", 1), true, &b);
    pass.See(User(5, "C", 1000), true, &c);
    return pass.Finish(true);
  };
  for (const Standing& standing : {walk(ByName("Caller"), nullptr), walk(Caller(3, "Caller"), &caller)}) {
    ASSERT_FALSE(standing.Reason);
    ASSERT_TRUE(standing.PeriodsCounted);
    Check(standing.AllTime, {1, 4, 5, 50, 41});
    Check(standing.Periods[IndexOf(Period::Month)], {1, 2, 3, 9, 7});
    Check(standing.Periods[IndexOf(Period::Month)], {2, 2, 3, 1, 2});  // B's 1 reached, the caller came first
    Check(standing.Periods[IndexOf(Period::Week)], {1, 2, 2, 5, 3});   // A counted nothing this week
    Check(standing.Periods[IndexOf(Period::Week)], {2, 1, 2, std::nullopt, 0});
    EXPECT_FALSE(standing.Periods[IndexOf(Period::Last7Days)].Counted) << "nothing of the caller's counted";
  }
  // Increases read ahead that the walk does not confirm: the users before
  // were counted against them, so no standing rather than a wrong one.
  const PeriodCounters other = increase(4, 2);
  EXPECT_EQ(walk(Caller(3, "Caller"), &other).Reason, Unranked::BaseChanged);
}

TEST(Standing, OnlyTheCallerTheDropFileNamesIsRanked) {
  UserEntry gone = User(4, "Gone", 5);
  gone.Ranked = false;
  const std::vector<UserEntry> users = {User(2, "Anna Bell", 5), User(3, "Twin", 6), gone, User(5, "Twin", 7),
                                        User(6, "Real Name", 3)};
  struct Case {
    CallerIdentity Caller;
    bool SysopRanked;
    std::optional<Unranked> Reason;
    std::int32_t Number;
  } cases[] = {
      {Caller(2, "ANNA BELL"), false, std::nullopt, 2},
      {Caller(0, "  anna bell "), false, std::nullopt, 2},
      {Caller(6, "Alias", "real name"), false, std::nullopt, 6},
      {Caller(2, "Someone Else"), false, Unranked::NameDiffers, 0},
      {Caller(9, "Anna Bell"), false, Unranked::NoSuchUser, 0},
      {Caller(0, "Nobody"), false, Unranked::NoSuchUser, 0},
      {Caller(0, "twin"), false, Unranked::TwoUsers, 0},
      {Caller(4, "Gone"), false, Unranked::Inactive, 0},
      {Caller(0, "gone"), false, Unranked::Inactive, 0},
      {Caller(1, "Sysop"), false, Unranked::Sysop, 0},
      {Caller(0, "Sys Op", "", true), false, Unranked::Sysop, 0},
      {Caller(0, "Guest"), false, Unranked::Guest, 0},
      {CallerIdentity{}, false, Unranked::NoCaller, 0},
  };
  for (const Case& c : cases) {
    StandingPass pass(c.Caller, c.SysopRanked);
    pass.Start(MeasuresKept::All(), RankFamily::Telegard);
    for (const UserEntry& user : users) pass.See(user, user.Ranked, nullptr);
    const Standing standing = pass.Finish(false);
    EXPECT_EQ(standing.Reason, c.Reason) << c.Caller.Name;
    EXPECT_EQ(standing.UserNumber, c.Number) << c.Caller.Name;
  }
  // The lists leave out an excluded name: the standing says so rather than rank it.
  StandingPass excluded(Caller(2, "Anna Bell"), false);
  excluded.Start(MeasuresKept::All(), RankFamily::Telegard);
  excluded.See(users[0], false, nullptr);
  EXPECT_EQ(excluded.Finish(false).Reason, Unranked::Excluded);
  // A pass that never began read no user base.
  EXPECT_EQ(StandingPass(Caller(2, "Anna Bell"), false).Finish(false).Reason, Unranked::NoUserBase);
}

// A caller known by number is read before the walk: the places are those
// found by name, where the users before the caller were kept.
TEST(Standing, ACallerReadFirstHasThePlacesFoundByName) {
  std::mt19937 random(25);
  for (int round = 0; round < 40; ++round) {
    const RankFamily family = round % 2 == 0 ? RankFamily::Telegard : RankFamily::WideCounters;
    std::vector<UserEntry> users;
    for (int index = 0; index < 12; ++index) {
      users.push_back(User(index + 2, 'U' + std::to_string(index), static_cast<std::int64_t>(random() % 4),
                           static_cast<std::int64_t>(random() % 3)));
    }
    for (const UserEntry& caller : users) {
      const Standing byName = Walk(ByName(caller.Record.Name.Str()), users, MeasuresKept::All(), family);
      StandingPass pass(Caller(caller.UserNumber, caller.Record.Name.Str()), false);
      pass.Start(MeasuresKept::All(), family);
      ASSERT_EQ(pass.NumberSought(), caller.UserNumber);
      pass.Expect(caller, true, nullptr);
      for (const UserEntry& user : users) pass.See(user, true, nullptr);
      const Standing byNumber = pass.Finish(false);
      ASSERT_FALSE(byNumber.Reason);
      for (int list = 1; list <= RankListCount; ++list) {
        const ListPlace &one = byName.AllTime.Places[list], &other = byNumber.AllTime.Places[list];
        EXPECT_EQ(std::tie(one.Listed, one.Ahead, one.Of, one.Above, one.ToPass),
                  std::tie(other.Listed, other.Ahead, other.Of, other.Above, other.ToPass))
            << "list " << list << " caller " << caller.UserNumber;
      }
    }
  }
}

// What was read first stands only if the walk meets the same person at that number.
TEST(Standing, ACallerReadFirstIsRefusedWhenTheReadOrTheWalkSaysOtherwise) {
  UserEntry gone = User(3, "Anna Bell", 5);
  gone.Ranked = false;
  const std::vector<UserEntry> walked = {User(2, "A", 1), User(3, "Anna Bell", 5), User(4, "B", 9)};
  const std::vector<UserEntry> renumbered = {User(2, "A", 1), User(3, "Someone New", 5), User(4, "B", 9)};
  const std::vector<UserEntry> cut = {User(2, "A", 1)};
  const std::vector<UserEntry> deletedSince = {User(2, "A", 1), gone, User(4, "B", 9)};
  struct Case {
    const char* What;
    std::optional<UserEntry> Read;
    bool Offered;
    const std::vector<UserEntry>* Walked;
    std::optional<Unranked> Reason;
  } cases[] = {
      {"the same person", User(3, "Anna Bell", 5), true, &walked, std::nullopt},
      {"a number past the end", std::nullopt, false, &walked, Unranked::NoSuchUser},
      {"a deleted record", gone, false, &walked, Unranked::Inactive},
      {"an excluded name", User(3, "Anna Bell", 5), false, &walked, Unranked::Excluded},
      {"a name that does not match", User(3, "Someone Else", 5), true, &walked, Unranked::NameDiffers},
      {"another person at the number by the walk", User(3, "Anna Bell", 5), true, &renumbered, Unranked::BaseChanged},
      {"the file cut before the number", User(3, "Anna Bell", 5), true, &cut, Unranked::BaseChanged},
      {"the record deleted since", User(3, "Anna Bell", 5), true, &deletedSince, Unranked::BaseChanged},
  };
  for (const Case& c : cases) {
    StandingPass pass(Caller(3, "anna bell"), false);
    pass.Start(MeasuresKept::All(), RankFamily::Telegard);
    pass.Expect(c.Read, c.Offered, nullptr);
    for (const UserEntry& user : *c.Walked) pass.See(user, user.Ranked, nullptr);
    const Standing standing = pass.Finish(false);
    EXPECT_EQ(standing.Reason, c.Reason) << c.What;
    if (!c.Reason) Check(standing.AllTime, {1, 2, 3, 9, 4});  // B came later: its 9 is passed at 9
  }
  EXPECT_FALSE(StandingPass(ByName("Anna Bell"), false).NumberSought()) << "by name, nothing to read first";
}

// A user base that begins again forgets the users counted so far, as the lists do.
TEST(Standing, AWalkThatBeginsAgainCountsAfresh) {
  StandingPass pass(ByName("Caller"), false);
  pass.Start(MeasuresKept::All(), RankFamily::Telegard);
  pass.See(User(2, "A", 9), true, nullptr);
  pass.See(User(3, "Caller", 5), true, nullptr);
  pass.See(User(4, "Caller", 5), true, nullptr);
  pass.Start(MeasuresKept::All(), RankFamily::Telegard);
  pass.See(User(2, "A", 9), true, nullptr);
  pass.See(User(3, "Caller", 5), true, nullptr);
  const Standing standing = pass.Finish(false);
  ASSERT_FALSE(standing.Reason);
  Check(standing.AllTime, {1, 2, 2, 9, 5});
}

}  // namespace
