/*
 * Tests the screens that tell a caller their own place in the ranking. Users built by hand are
 * passed through a StandingPass, whose Finish gives the Standing that ShowStanding draws, and the
 * checks read either the raw output or the rows and colours left on the emulated screen. Pages
 * follow one another on that screen, so an earlier page can only be checked in the sent text. The
 * last test checks how the caller's identity is drawn from the session fields. Config and Session
 * are shared state that the tests write directly.
 */
#include "app/standing_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ranking/period_lists.h"
#include "ranking/stats_config.h"
#include "session/session.h"
#include "tests/support/caller_screen.h"

namespace {

class StandingScreen : public CallerScreen {
 protected:
  void SetUp() override {
    CallerScreen::SetUp();
    // The name is part of the centred titles, so its length fixes the indents expected below: the
    // 30 characters of "Valdrek Test BBS Your Standing" start after 24 spaces.
    Config.BbsName = "Valdrek Test BBS";
  }

  static UserEntry User(std::int32_t number, const char* name, std::int64_t value) {
    UserEntry user;
    user.UserNumber = number;
    user.Record.Name = name;
    UserRecord& r = user.Record;
    r.MessagesPosted = r.PrivateMailPosted = r.Uploads = r.Downloads = r.UploadK = r.DownloadK = value;
    r.MinutesOnline = value;
    // With one call each, posts per call is the post count times a hundred: 7 posts show as 700.
    // It also ties all users on calls.
    r.Calls = 1;
    return user;
  }

  // A caller third of three, with 7 of everything, on a base that keeps no minutes.
  static Standing ThirdOfThree() {
    // The name differs in case from the record's "THE CALLER"; the page is expected to show the
    // record's spelling.
    CallerIdentity caller;
    caller.Number = 4;
    caller.Name = "the caller";
    StandingPass pass(caller, false);
    pass.Start(MeasuresKept::All().Without(Measure::MinutesOnline), RankFamily::Telegard);
    for (const UserEntry& user : {User(2, "A", 9), User(3, "B", 8), User(4, "THE CALLER", 7)}) {
      pass.See(user, true, nullptr);
    }
    return pass.Finish(false);
  }

  void Show(const Standing& standing, const std::string& keys, std::optional<Period> shown = std::nullopt) {
    // Keys are queued first because ShowStanding runs through all its pauses before it returns:
    // two spaces for the two list pages, one for a screen with a single message.
    PressKeys(keys);
    ShowStanding(standing, {.Set = nullptr, .Of = shown});
  }
};

// The lowest lists' page, the last one shown; the top lists' page went out
// before it, as a plain-text caller receives it.
TEST_F(StandingScreen, EveryMeasuresPlaceAndTheTenMarked) {
  Plain();
  Show(ThirdOfThree(), "  ");
  // The gap depends on the measure. With 7 against 8, messages need 2 more to pass, while KB
  // uploaded needs only 1, which draws level.
  const std::string sent = TakeSent();
  EXPECT_EQ(sent.find('\x1b'), std::string::npos) << "no colour for a plain-text caller";
  const std::vector<std::string> topRows = {
      "Valdrek Test BBS Your Standing in the Top Lists",
      "  Measure" + std::string(21, ' ') + "Yours  Place" + std::string(17, ' ') + "Next place up\r\n",
      "  Messages posted.......          7  #3 of 3             * 8, 2 more\r\n",
      "  Posts per call........        700  #3 of 3             * 800, 101 more\r\n",
      "  Calls.................          1  #3 of 3             * 1, 1 more\r\n",
      "  Minutes online  This BBS keeps no count of minutes online\r\n",
      "  KB uploaded...........          7  #3 of 3             * 8, 1 more\r\n",
      "  THE CALLER, user #4      * in the top ten\r\n",
      "  Messages posted.......          7  #1 of 3             * first place\r\n",
      "  THE CALLER, user #4      * in the lowest ten\r\n",
  };
  for (const std::string& row : topRows) EXPECT_NE(sent.find(row), std::string::npos) << row;
  EXPECT_EQ(TrimmedScreenRow(3), "              Valdrek Test BBS Your Standing in the Lowest Lists");
}

// No number is cut: where the value above leaves no room before column 80, the row gives what it takes alone.
TEST_F(StandingScreen, ANextPlaceTooWideForTheRowGivesWhatItTakes) {
  // No user number is set here, so the caller is found by name alone, "Caller" matching "CALLER".
  CallerIdentity caller;
  caller.Name = "Caller";
  StandingPass pass(caller, false);
  pass.Start(MeasuresKept::All(), RankFamily::Telegard);
  UserEntry far = User(2, "Far", 7);
  far.Record.UploadK = 12'345'678'902;
  pass.See(far, true, nullptr);
  pass.See(User(3, "CALLER", 1), true, nullptr);
  Plain();
  Show(pass.Finish(false), "  ");
  const std::string sent = TakeSent();
  // The mark stands in column 58 and its text starts in column 60. With the value above included,
  // the 35 characters would run to column 94; the gap alone ends in column 78.
  const std::string row = "  KB uploaded..........." + std::string(10, ' ') + "1  #2 of 2" + std::string(13, ' ') +
                          "* 12,345,678,901 more\r\n";
  EXPECT_NE(sent.find(row), std::string::npos) << sent;
  EXPECT_NE(sent.find("  Messages posted.......          1  #2 of 2             * 7, 7 more\r\n"), std::string::npos);
}

// Two keys leave the lowest lists' page on the screen, so row 9 is its messages row. In the colour
// strings a dot is a blank cell; the leader dots themselves appear as 1.
TEST_F(StandingScreen, TheRowsInTheBulletinsColours) {
  Show(ThirdOfThree(), "  ");
  EXPECT_EQ(ScreenRow(9, 1, 24), "  Messages posted.......");
  EXPECT_EQ(Colours(9, 1, 24), "..BBBBBBBB.BBBBBB1111111");
  EXPECT_EQ(Colours(9, 34, 45), ".B..BB.BB.B.");
  EXPECT_EQ(Colours(9, 58, 62), "F.333") << "the mark white, the next place cyan";
  EXPECT_EQ(Colours(8, 3, 9), "3333333");
  EXPECT_EQ(TrimmedScreenRow(12), "  Minutes online  This BBS keeps no count of minutes online");
  EXPECT_EQ(TrimmedScreenRow(22).substr(0, 9), " \xFE\xFE\xFE\xFE Pre");
}

// A pass finished without Start stands for an unreadable user base. The month case has a valid
// standing but no counted periods.
TEST_F(StandingScreen, OneLineSaysWhyThereIsNoStanding) {
  struct Case {
    std::optional<Period> Shown;
    Standing Given;
    std::string Line;
  } cases[] = {
      {std::nullopt, StandingPass(CallerIdentity{}, false).Finish(false),
       "The user base could not be read, so no standing is shown"},
      {Period::Month, ThirdOfThree(), "The lists of this period could not be ranked"},
  };
  Standing nothingThisWeek = ThirdOfThree();
  // Setting this flag alone changes the outcome from lists that could not be ranked to a period in
  // which the caller has nothing counted.
  nothingThisWeek.PeriodsCounted = true;
  for (Case& c : cases) {
    Show(c.Given, " ", c.Shown);
    EXPECT_EQ(TrimmedScreenRow(3), std::string(24, ' ') + "Valdrek Test BBS Your Standing");
    EXPECT_EQ(TrimmedScreenRow(8), std::string(15, ' ') + c.Line);
    EXPECT_EQ(TrimmedScreenRow(9), "");
  }
  Show(nothingThisWeek, " ", Period::Week);
  EXPECT_EQ(TrimmedScreenRow(4), "                                   This Week");
  EXPECT_EQ(TrimmedScreenRow(8), std::string(15, ' ') + "Nothing of yours was counted for This Week");
}

// The drop file's caller: a number with its names, or a DORINFOn.DEF's first and last name.
TEST_F(StandingScreen, TheCallerTheDropFileNames) {
  Session.CallerUserNumber = 57;
  Session.CallerAlias = "Johnny";
  Session.CallerRealName = "John Smith";
  Session.SysopName = "John Smith";
  CallerIdentity caller = CallerOfSession();
  EXPECT_EQ(caller.Number, 57);
  EXPECT_EQ(caller.Name, "Johnny");
  EXPECT_EQ(caller.RealName, "John Smith");
  // The alias differs from the sysop's name, so it is the real name that matches.
  EXPECT_TRUE(caller.NamedAsSysop);
  // Session keeps the values set above, so number, alias and real name must be emptied before the
  // DORINFO name can be seen to take their place.
  Session.CallerUserNumber = 0;
  Session.CallerAlias = "";
  Session.CallerRealName = "";
  Session.SysopName = "Sysop Jones";
  Session.DorinfoCallerName = "Anna Bell";
  caller = CallerOfSession();
  EXPECT_EQ(caller.Number, 0);
  EXPECT_EQ(caller.Name, "Anna Bell");
  EXPECT_FALSE(caller.NamedAsSysop);
}

}  // namespace
