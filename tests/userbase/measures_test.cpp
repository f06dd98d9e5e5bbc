#include "userbase/measures.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Which kinds keep which measures: only Mystic lacks one, lifetime minutes,
// and so no other list goes without values.
TEST(Measures, EachKindKeepsWhatItsPackageCounts) {
  struct Case {
    UserBaseKind Kind;
    bool KeepsMinutes;
  } cases[] = {
      {UserBaseKind::Telegard, true}, {UserBaseKind::Telegard2, true}, {UserBaseKind::Synchronet, true},
      {UserBaseKind::Mystic, false},  {UserBaseKind::Wwiv, true},      {UserBaseKind::Enigma, true},
  };
  for (const Case& c : cases) {
    const MeasuresKept kept = MeasuresKeptBy(c.Kind);
    for (const MeasureDefinition& measure : Measures) {
      EXPECT_EQ(kept.Keeps(measure.Which), measure.Which != Measure::MinutesOnline || c.KeepsMinutes)
          << SettingNameOf(c.Kind) << ": " << measure.Noun;
    }
  }
  EXPECT_EQ(MeasuresKeptBy(UserBaseKind::Wwiv), MeasuresKept::All());
  EXPECT_FALSE(MeasuresKept::All().Without(Measure::Calls).Keeps(Measure::PostCallRatio)) << "the ratio needs calls";
}

// The history's files keep the counters in this order, whatever the lists'.
TEST(Measures, CountersStandInTheHistorysOrder) {
  const UserRecord user{.Name = {},
                        .Utf8Name = {},
                        .MessagesPosted = 1,
                        .PrivateMailPosted = 2,
                        .Uploads = 3,
                        .Downloads = 4,
                        .UploadK = 5,
                        .DownloadK = 6,
                        .MinutesOnline = 7,
                        .Calls = 8};
  EXPECT_EQ(CountersOf(user), (Counters{1, 2, 3, 4, 5, 6, 7, 8}));
}

// The menu's letters: A to P, then R and S, since Q quits.
TEST(Measures, ListsAndLettersGoBothWays) {
  std::string letters;
  for (int number = 1; number <= 2 * MeasureCount; ++number) {
    letters += LetterOfList(number);
    EXPECT_EQ(ListOfLetter(LetterOfList(number)), number);
    EXPECT_EQ(number % 2 == 1 ? TopListOf(MeasureOfList(number)) : LowestListOf(MeasureOfList(number)), number);
  }
  EXPECT_EQ(letters, "ABCDEFGHIJKLMNOPRS");
  EXPECT_EQ(ListOfLetter('Q'), 0);
  EXPECT_EQ(ListOfLetter('T'), 0);
}

}  // namespace
