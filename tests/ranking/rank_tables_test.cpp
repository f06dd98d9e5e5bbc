/*
 * Offers values to the ranking lists through InsertRanked and reads back who stands where. The
 * tests share the one global Rankings, so each starts by resetting it, either directly or through
 * AfterOffers, which names its offers U1, U2 and so on in the order they come. An expected entry
 * therefore tells both the value and which offer brought it, and that is how the tie rules are
 * told apart. Lists and entries both count from 1.
 */
#include "ranking/rank_tables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A name and value pair that can be compared and printed, so that whole lists go into one
// EXPECT_EQ.
struct Entry {
  std::string Name;
  std::int64_t Value;
  bool operator==(const Entry&) const = default;
};

// GoogleTest finds this operator by argument-dependent lookup, so it has to stay in the namespace
// of Entry. Without it a failure would print raw bytes instead of "U2=7".
std::ostream& operator<<(std::ostream& out, const Entry& entry) { return out << entry.Name << "=" << entry.Value; }

// Entries 1 to 10 of a list.
std::vector<Entry> Shown(int listNumber) {
  std::vector<Entry> entries;
  const RankList& list = Rankings.Lists[listNumber];
  // Entry 0 is not read, nor is slot 11, which holds the name last pushed out of the ten.
  for (int entry = 1; entry <= RankedEntries; ++entry) {
    entries.push_back({list.Names[entry].Str(), list.Values[entry]});
  }
  return entries;
}

// The list after the offers, entries past the last offered one left out.
std::vector<Entry> AfterOffers(int listNumber, const std::vector<std::int64_t>& values,
                               RankFamily family = RankFamily::Telegard) {
  // Starting over here lets each case of a table run on a fresh list, with the tie and start rules
  // of the family asked for.
  InitRankTables(Rankings, family);
  for (std::size_t index = 0; index < values.size(); ++index) {
    InsertRanked(listNumber, ('U' + std::to_string(index + 1)).c_str(), values[index]);
  }
  std::vector<Entry> entries = Shown(listNumber);
  // The smaller of the two sizes keeps eleven offers from growing the vector past ten. A refused
  // offer still counts towards the length, so a start entry shows in its place: offering 0 to list
  // 1 gives "None=0".
  entries.resize(std::min<std::size_t>(entries.size(), values.size()));
  return entries;
}

// A shorter count matches what AfterOffers returns when every offer was refused.
std::vector<Entry> StartEntries(std::int32_t value, std::size_t count = RankedEntries) {
  return std::vector<Entry>(count, Entry{"None", value});
}

TEST(RankTables, StartWithTenNoneEntriesAtTheStartValue) {
  InitRankTables();
  for (int number = 1; number <= RankListCount; ++number) {
    // Even numbers are the lowest lists and start at a high value that users must get under, odd
    // ones are the top lists and start at 0. List 2 starts at 1000, list 16 at 10000000, list 15
    // at 0.
    const std::int32_t start = number >= 15 ? (number % 2 == 0 ? 10000000 : 0) : (number % 2 == 0 ? 1000 : 0);
    EXPECT_EQ(Shown(number), StartEntries(start)) << "list " << number;
  }
}

TEST(RankTables, HaveTheirTitlesAndUnits) {
  InitRankTables();
  // Row n - 1 belongs to list n. The texts are compared character for character, so the leading
  // spaces and the mixed case, as in "k Uploaded" and "k uploaded", count.
  const char* expected[RankListCount][2] = {
      {" Top Message Posters", " Messages"},
      {" Lowest Message Posters", " Messages"},
      {" Top Post/Call Ratios", " Percent"},
      {" Lowest Post/Call Ratios", " Percent"},
      {" Top Callers", " Calls"},
      {" Lowest Callers", " Calls"},
      {" Top Time Users", " Minutes"},
      {" Lowest time Users", " Minutes"},
      {" Top Uploaders", " Uploads"},
      {" Lowest Uploaders", " Uploads"},
      {" Top Downloaders", " Downloads"},
      {" Lowest Downloaders", " Downloads"},
      {" Top Private Mail Posters", " Messages"},
      {" Lowest Private Mail Posters", " Messages"},
      {" Top Uploaders in K", "k Uploaded"},
      {" Lowest Uploaders in K", "k uploaded"},
      {" Top Downloaders in K", "k Downloaded"},
      {" Lowest Downloaders in K", "k Downloaded"},
  };
  for (int number = 1; number <= RankListCount; ++number) {
    EXPECT_EQ(Rankings.Lists[number].Title.View(), expected[number - 1][0]) << number;
    EXPECT_EQ(Rankings.Lists[number].Unit.View(), expected[number - 1][1]) << number;
  }
}

// The start entries compete like users here, so the tie rule also decides whether a value equal to
// the start value gets in. Lists 1 to 14 want a strictly better value: 0 does not enter list 1.
// Lists 15 to 18 accept an equal one and put it ahead: 0 enters list 15, and of two 7s the second
// leads.
TEST(InsertRanked, FollowsEachListsRuleAndItsStartEntries) {
  struct Case {
    const char* What;
    int List;
    std::vector<std::int64_t> Offers;
    std::vector<Entry> Expected;
  } cases[] = {
      {"top 16-bit: the earlier of equals stays ahead", 1, {5, 7, 7, 3}, {{"U2", 7}, {"U3", 7}, {"U1", 5}, {"U4", 3}}},
      {"top 32-bit: the later of equals goes ahead", 15, {5, 7, 7, 3}, {{"U3", 7}, {"U2", 7}, {"U1", 5}, {"U4", 3}}},
      {"lowest 16-bit", 2, {5, 3, 3, 7}, {{"U2", 3}, {"U3", 3}, {"U1", 5}, {"U4", 7}}},
      {"lowest 32-bit", 16, {5, 3, 3, 7}, {{"U3", 3}, {"U2", 3}, {"U1", 5}, {"U4", 7}}},
      {"a 16-bit top list never takes 0", 1, {0}, StartEntries(0, 1)},
      {"a 32-bit top list takes 0 over its start entries", 15, {0}, {{"U1", 0}}},
      {"a 16-bit lowest list never takes 1000", 2, {1000}, StartEntries(1000, 1)},
      {"999 goes first in a 16-bit lowest list", 2, {999}, {{"U1", 999}}},
      {"a 32-bit lowest list takes 10000000", 16, {10000000}, {{"U1", 10000000}}},
      {"but not 10000001", 16, {10000001}, StartEntries(10000000, 1)},
      {"negative values sort below 0", 2, {0, -5, -32768}, {{"U3", -32768}, {"U2", -5}, {"U1", 0}}},
      {"a negative value never enters a 16-bit top list", 1, {-1}, StartEntries(0, 1)},
      {"full 32-bit values in a top list",
       15,
       {-1, 2147483647, 70000},
       {{"U2", 2147483647}, {"U3", 70000}, {"None", 0}}},
  };
  for (const Case& c : cases) EXPECT_EQ(AfterOffers(c.List, c.Offers), c.Expected) << c.What;
}

// With wide counters, start entries no longer keep users out of a lowest list: 1500 gets in
// although the list starts at 1000. A top list still wants a value above 0, and the earlier of
// equals leads in all lists.
TEST(InsertRanked, WideCountersFollowOneRuleInEveryList) {
  struct Case {
    const char* What;
    int List;
    std::vector<std::int64_t> Offers;
    std::vector<Entry> Expected;
  } cases[] = {
      {"top: the earlier of equals stays ahead", 1, {5, 7, 7, 3}, {{"U2", 7}, {"U3", 7}, {"U1", 5}, {"U4", 3}}},
      {"top KB too", 15, {5, 7, 7, 3}, {{"U2", 7}, {"U3", 7}, {"U1", 5}, {"U4", 3}}},
      {"lowest KB too", 18, {5, 3, 3, 7}, {{"U2", 3}, {"U3", 3}, {"U1", 5}, {"U4", 7}}},
      {"a top list takes no 0", 15, {0, -1}, StartEntries(0, 2)},
      {"a lowest list takes values past 1000", 8, {1500, 1001, 1000}, {{"U3", 1000}, {"U2", 1001}, {"U1", 1500}}},
      {"and past 10000000 KB", 16, {20000000, 10000001}, {{"U2", 10000001}, {"U1", 20000000}}},
      {"and 64-bit values", 18, {INT64_MAX, INT64_MIN}, {{"U2", INT64_MIN}, {"U1", INT64_MAX}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AfterOffers(c.List, c.Offers, RankFamily::WideCounters), c.Expected) << c.What;
  }
  // Called only for its effect on Rankings. Its result would be cut to one entry, while the check
  // needs all ten to see that a user's 5000 stands ahead of start entries of 1000.
  AfterOffers(2, {5000}, RankFamily::WideCounters);
  EXPECT_EQ(Shown(2), (std::vector<Entry>{{"U1", 5000},
                                          {"None", 1000},
                                          {"None", 1000},
                                          {"None", 1000},
                                          {"None", 1000},
                                          {"None", 1000},
                                          {"None", 1000},
                                          {"None", 1000},
                                          {"None", 1000},
                                          {"None", 1000}}))
      << "the start entries fill the places no user took";
  EXPECT_EQ(Rankings.Lists[2].Taken, 1);
}

TEST(InsertRanked, ALowestListOfWideCountersKeepsTheTenLowestWhateverTheirValues) {
  // U1 offers 20000011 and U11 offers 20000001, so each offer goes first and pushes the others
  // down until U1 drops out. The expected value follows from the user: U11 has 20000012 - 11 =
  // 20000001, U2 has 20000010.
  std::vector<std::int64_t> falling;
  for (std::int64_t value = 20000011; value > 20000000; --value) falling.push_back(value);
  std::vector<Entry> expected;
  for (int user = 11; user >= 2; --user) expected.push_back({'U' + std::to_string(user), 20000000 + 12 - user});
  EXPECT_EQ(AfterOffers(18, falling, RankFamily::WideCounters), expected);
  // Eleven users were accepted, but the count stops at the ten places there are.
  EXPECT_EQ(Rankings.Lists[18].Taken, RankedEntries);
}

TEST(InsertRanked, KeepsTheTenLargestOfElevenRisingOffers) {
  std::vector<std::int64_t> rising;
  for (std::int64_t value = 1; value <= 11; ++value) rising.push_back(value);
  std::vector<Entry> expected;
  // Each user's number is also the value offered, so U11 leads with 11 and U2 closes the list with
  // 2.
  for (int user = 11; user >= 2; --user) expected.push_back({'U' + std::to_string(user), user});
  EXPECT_EQ(AfterOffers(1, rising), expected);
  EXPECT_EQ(Rankings.Lists[1].Names[11].View(), "U1") << "pushed out of entry 10 into slot 11";
}

TEST(InsertRanked, PlacesAValueBetweenEntriesAndPushesTheRestDown) {
  // Full list 100, 90, ... 10; 55 goes between 60 and 50, 10 drops out.
  std::vector<std::int64_t> offers;
  // Offers U1 to U10 fill the list, which makes 55 the offer of U11 and the second 20 that of U12.
  for (std::int64_t value = 100; value >= 10; value -= 10) offers.push_back(value);
  offers.push_back(55);
  offers.push_back(20);  // equal to entry 10: stays out of a 16-bit top list
  const std::vector<Entry> entries = AfterOffers(1, offers);
  // The vector counts from 0, so index 4 is entry 5. U11 takes entry 6, and everyone from U6 on
  // moves down by one.
  EXPECT_EQ(entries[4], (Entry{"U5", 60}));
  EXPECT_EQ(entries[5], (Entry{"U11", 55}));
  EXPECT_EQ(entries[6], (Entry{"U6", 50}));
  EXPECT_EQ(entries[9], (Entry{"U9", 20}));
  // U10 was pushed out by the 55. Had U12's 20 been taken as well, U9 would have followed it into
  // slot 11.
  EXPECT_EQ(Rankings.Lists[1].Names[11].View(), "U10");
}

TEST(InsertRanked, CutsNamesTo36Characters) {
  InitRankTables();
  // Exactly the length that fits; with "BCDEF" added, 41 characters are offered and the last five
  // must go.
  const std::string longName(36, 'A');
  InsertRanked(5, (longName + "BCDEF").c_str(), 3);
  EXPECT_EQ(Rankings.Lists[5].Names[1].View(), longName);
}

TEST(InsertRanked, LeavesOtherListsAlone) {
  InitRankTables();
  InsertRanked(3, "ONE", 50);
  // Looking at entry 1 is enough: 50 beats the start entry of every list, top or lowest, so a
  // stray insert would show there.
  for (int number = 1; number <= RankListCount; ++number) {
    if (number != 3) {
      EXPECT_EQ(Rankings.Lists[number].Names[1].View(), "None") << number;
    }
  }
}

// Whose each entry is travels with it; a start entry is no one's, and a
// new ranking forgets them all.
TEST(InsertRanked, EachEntryKeepsItsHolder) {
  InitRankTables();
  // The later, higher value moves FIRST from entry 1 to entry 2, and its holder has to move along
  // with the name.
  InsertRanked(5, "FIRST", 30, NoUtf8Name, Rankings, {7, 700});
  InsertRanked(5, "AHEAD", 40, NoUtf8Name, Rankings, {8, 0});
  const RankList& list = Rankings.Lists[5];
  // An assertion that ends the test, because the lines below dereference both holders.
  ASSERT_TRUE(list.Holders[1] && list.Holders[2]);
  EXPECT_EQ(list.Holders[1]->Number, 8);
  EXPECT_EQ(list.Holders[2]->Number, 7);
  EXPECT_EQ(list.Holders[2]->Since, 700);
  EXPECT_FALSE(list.Holders[3]);
  InitRankTables();
  EXPECT_FALSE(Rankings.Lists[5].Holders[1]);
}

}  // namespace
