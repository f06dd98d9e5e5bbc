/*
 * Checks the reading of a node's settings from text with one "name = value" per line. Each value
 * keeps the number of its line, so that later messages can say where it was set. The tests compare
 * values and lines, the message for the first bad line, the lookup by name, and the words accepted
 * for a switch.
 */
#include "platform/node_settings.h"

#include <gtest/gtest.h>

#include "platform/on_off.h"

namespace {

std::string ValueOf(const std::optional<NodeValue>& value) {
  return value ? value->Text + "@" + std::to_string(value->Line) : "-";
}

TEST(NodeSettings, ParsesEachLineOrNamesTheFirstBadOne) {
  struct Case {
    const char* Text;
    const char* UserBase;  // "value@line", "-" when unset
    const char* BbsName;
    const char* Error;
  } cases[] = {
      {"", "-", "-", ""},
      {"userbase = wwiv:/bbs/wwiv/data/user.lst\n", "wwiv:/bbs/wwiv/data/user.lst@1", "-", ""},
      {"# a comment\r\n\r\n  ; another\r\nUserBase=enigma:C:\\db x.sqlite3\r\n", "enigma:C:\\db x.sqlite3@4", "-", ""},
      {"\tBBS-NAME \t=  The Night = Owl  \nbbs-name = Second\n", "-", "Second@2", ""},
      {"bbs-name =\n", "-", "@1", ""},
      {"userbase = mystic", "mystic@1", "-", ""},
      {"userbase mystic\n", "-", "-", "valdrek.ini line 1: not a setting (name = value)"},
      {"\n\nhistroy = on\n", "-", "-",
       "valdrek.ini line 3: no setting is called 'histroy' (userbase, history, exclude, rank-sysop, bbs-name, "
       "league-file, league-hub-key, league-packet)"},
      {"= on\n", "-", "-",
       "valdrek.ini line 1: no setting is called '' (userbase, history, exclude, rank-sysop, bbs-name, "
       "league-file, league-hub-key, league-packet)"},
  };
  for (const Case& c : cases) {
    const NodeSettingsRead read = ParseNodeSettings(c.Text, "valdrek.ini");
    EXPECT_EQ(read.Error, c.Error) << c.Text;
    // A refused text is checked for its message alone; the dashes in those rows are not compared.
    if (!read.Error.empty()) continue;
    EXPECT_EQ(ValueOf(read.Settings.UserBase), c.UserBase) << c.Text;
    EXPECT_EQ(ValueOf(read.Settings.BbsName), c.BbsName) << c.Text;
  }
}

// Every setting gets its own letter and line, so two settings stored in each other's place would
// show.
TEST(NodeSettings, EveryNameHasItsPlace) {
  const NodeSettings settings = ParseNodeSettings(
                                    "userbase=a\nhistory=b\nexclude=c\nrank-sysop=d\nbbs-name=e\n"
                                    "League-File=f\nleague-hub-key=g\nleague-packet=h\n",
                                    "valdrek.ini")
                                    .Settings;
  EXPECT_EQ(ValueOf(settings.UserBase), "a@1");
  EXPECT_EQ(ValueOf(settings.History), "b@2");
  EXPECT_EQ(ValueOf(settings.Exclude), "c@3");
  EXPECT_EQ(ValueOf(settings.RankSysop), "d@4");
  EXPECT_EQ(ValueOf(settings.BbsName), "e@5");
  EXPECT_EQ(ValueOf(settings.LeagueFile), "f@6");
  EXPECT_EQ(ValueOf(settings.LeagueHubKey), "g@7");
  EXPECT_EQ(ValueOf(settings.LeaguePacket), "h@8");
  // The league's settings are looked up by the names the file spells.
  EXPECT_EQ(ValueOf(NodeValueNamed(settings, "league-hub-key")), "g@7");
  // An unknown name comes back unset, just like a known one that was not given.
  EXPECT_EQ(ValueOf(NodeValueNamed(settings, "no-such-name")), "-");
  EXPECT_EQ(WhereSet(settings, *settings.Exclude), "valdrek.ini line 3");
}

// Case does not matter, but the whole text must match: " on" with its blank and "01" are no
// switch. Such text gives no value instead of off, so a caller can tell it from a real "off".
TEST(SwitchSetting, TheSpellingsSysopsUse) {
  struct Case {
    const char* Text;
    std::optional<bool> On;
  } cases[] = {
      {"on", true},   {"ON", true},   {"Yes", true}, {"1", true},        {"TRUE", true},
      {"off", false}, {"oFF", false}, {"NO", false}, {"0", false},       {"false", false},
      {"", {}},       {"y", {}},      {" on", {}},   {"Valdrek.db", {}}, {"01", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(SwitchSetting(c.Text), c.On) << c.Text;
}

}  // namespace
