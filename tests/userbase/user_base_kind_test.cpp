/*
 * Checks how the door settles which user base it reads, as a kind and a path. The --userbase
 * option comes first, then VALDREK_USERFILE, then the userbase line of valdrek.ini, and last the
 * configured path with the kind Telegard. SettledUserBase merges the parsed option with the node
 * settings, and ChosenUserBase fills in what is still open. The variable reaches them through the
 * process environment and not as an argument, so a test has to set it before it calls them.
 */
#include "userbase/user_base_kind.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Only case is forgiven: a blank before or after the name makes it unknown, and an unknown or
// empty name gives nullopt, not a default kind.
TEST(UserBaseKind, NamesTheKindsWithoutRegardToCase) {
  struct Case {
    const char* Name;
    std::optional<UserBaseKind> Kind;
  } cases[] = {
      {"2089", UserBaseKind::Telegard},
      {"tg2", UserBaseKind::Telegard2},
      {"TG2", UserBaseKind::Telegard2},
      {"Synchronet", UserBaseKind::Synchronet},
      {"mystic", UserBaseKind::Mystic},
      {"WWIV", UserBaseKind::Wwiv},
      {"enigma", UserBaseKind::Enigma},
      {"", std::nullopt},
      {"tg2 ", std::nullopt},
      {" 2089", std::nullopt},
      {"893", std::nullopt},
      {"sbbs", std::nullopt},
  };
  // The brackets show an empty name or a stray blank in the failure message.
  for (const Case& c : cases) EXPECT_EQ(UserBaseKindNamed(c.Name), c.Kind) << "[" << c.Name << "]";
}

// Puts VALDREK_USERFILE back after each test, since setenv changes the whole process and a value
// left behind would decide the kind in later tests.
class Environment : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* outer = std::getenv("VALDREK_USERFILE");
    // Copied, because the pointer getenv gives may go stale once the variable is changed.
    if (outer != nullptr) saved_ = outer;
  }
  void TearDown() override {
    // An empty saved_ means the variable was unset, which is not the same as set to an empty text.
    if (saved_) {
      setenv("VALDREK_USERFILE", saved_->c_str(), 1);
    } else {
      unsetenv("VALDREK_USERFILE");
    }
  }
  static void Set(const char* value) {
    if (value == nullptr) {
      unsetenv("VALDREK_USERFILE");
    } else {
      setenv("VALDREK_USERFILE", value, 1);
    }
  }
  std::optional<std::string> saved_;
};

// Unset and empty both mean that no choice was made, without an error. The kind Telegard goes by
// the name 2089, so "telegard" is an error and leaves Kind empty.
TEST_F(Environment, SetsTheKindAndAnUnknownOneIsAnError) {
  struct Case {
    const char* Value;  // unset when null
    std::optional<UserBaseKind> Kind;
    bool Error;
  } cases[] = {
      {nullptr, std::nullopt, false},          {"", std::nullopt, false},
      {"2089", UserBaseKind::Telegard, false}, {"Tg2", UserBaseKind::Telegard2, false},
      {"wwiv", UserBaseKind::Wwiv, false},     {"telegard", std::nullopt, true},
  };
  for (const Case& c : cases) {
    Set(c.Value);
    const UserBaseSetting setting = UserBaseSettingFromEnvironment();
    EXPECT_EQ(setting.Kind, c.Kind) << (c.Value ? c.Value : "unset");
    EXPECT_EQ(!setting.Error.empty(), c.Error) << (c.Value ? c.Value : "unset");
  }
  Set("telegard");
  EXPECT_EQ(
      UserBaseSettingFromEnvironment().Error,
      "VALDREK_USERFILE=telegard names no user base the door reads (2089, tg2, synchronet, mystic, wwiv, enigma)");
}

TEST_F(Environment, TheCommandLineComesBeforeTheEnvironmentAndTheConfiguration) {
  Set("mystic");
  UserBaseChoice choice = ChosenUserBase(SettledUserBase(std::nullopt, {}), "C:\\MYSTIC\\DATA\\USERS.DAT");
  EXPECT_EQ(choice.Kind, UserBaseKind::Mystic);
  EXPECT_EQ(choice.Path, "C:\\MYSTIC\\DATA\\USERS.DAT");

  std::string error;
  // The variable still says mystic here, so Wwiv shows that the option wins.
  choice = ChosenUserBase(SettledUserBase(ParseUserBaseOption("wwiv", error), {}), "users.dat");
  EXPECT_EQ(choice.Kind, UserBaseKind::Wwiv);
  EXPECT_EQ(choice.Path, "users.dat") << "a kind alone keeps the configured path";

  // 9 + 80 + 19 = 108 characters, well past 50.
  const std::string longPath = "/srv/bbs/" + std::string(80, 'x') + "/data/user/user.tab";
  choice = ChosenUserBase(SettledUserBase(ParseUserBaseOption("synchronet:" + longPath, error), {}), "users.dat");
  EXPECT_EQ(choice.Kind, UserBaseKind::Synchronet);
  EXPECT_EQ(choice.Path, longPath) << "no 50-character limit";
}

// valdrek.ini after the command line and the environment, its path before line 4.
TEST_F(Environment, TheNodeSettingComesAfterTheEnvironment) {
  // Kind and path are settled apart. With wwiv:/bbs/user.lst in valdrek.ini, "mystic" in the
  // environment changes the kind alone and gives Mystic at /bbs/user.lst, while an option with a
  // path of its own replaces both. A faulty line sets neither, so Telegard and USER.LST remain.
  struct Case {
    const char* Setting;      // the userbase line of valdrek.ini
    const char* Environment;  // VALDREK_USERFILE, unset when null
    const char* Option;       // --userbase, none when null
    UserBaseKind Kind;
    const char* Path;
    const char* Error;
  } cases[] = {
      {"", nullptr, nullptr, UserBaseKind::Telegard, "USER.LST", ""},
      {"userbase = wwiv:/bbs/wwiv/data/user.lst", nullptr, nullptr, UserBaseKind::Wwiv, "/bbs/wwiv/data/user.lst", ""},
      {"userbase = WWIV", nullptr, nullptr, UserBaseKind::Wwiv, "USER.LST", ""},
      {"userbase = wwiv:/bbs/user.lst", "mystic", nullptr, UserBaseKind::Mystic, "/bbs/user.lst", ""},
      {"userbase = wwiv:/bbs/user.lst", "mystic", "enigma:/bbs/db/user.sqlite3", UserBaseKind::Enigma,
       "/bbs/db/user.sqlite3", ""},
      {"userbase = wwiv:/bbs/user.lst", nullptr, "tg2", UserBaseKind::Telegard2, "/bbs/user.lst", ""},
      {"\nuserbase = wwiw", nullptr, nullptr, UserBaseKind::Telegard, "USER.LST",
       "valdrek.ini line 2: userbase: 'wwiw' names no user base the door reads (2089, tg2, synchronet, mystic, wwiv, "
       "enigma)"},
      {"userbase = wwiv:", nullptr, nullptr, UserBaseKind::Telegard, "USER.LST",
       "valdrek.ini line 1: userbase: no path after 'wwiv:'"},
  };
  for (const Case& c : cases) {
    const NodeSettings settings = ParseNodeSettings(c.Setting, "valdrek.ini").Settings;
    // Sets or unsets the variable in every case, so that none inherits the value of the case
    // before.
    Set(c.Environment);
    std::string error;
    const UserBaseOption settled =
        SettledUserBase(c.Option ? ParseUserBaseOption(c.Option, error) : std::nullopt, settings);
    const UserBaseChoice choice = ChosenUserBase(settled, "USER.LST");
    EXPECT_EQ(choice.Kind, c.Kind) << c.Setting;
    EXPECT_EQ(choice.Path, c.Path) << c.Setting;
    // The fault is asked of the settings, since the choice falls back to its defaults all the
    // same.
    EXPECT_EQ(NodeUserBaseOf(settings).Error, c.Error) << c.Setting;
  }
}

TEST(UserBaseOption, RefusesAnUnknownKindAndAnEmptyPath) {
  struct Case {
    const char* Text;
    const char* Error;
  } cases[] = {
      {"telegard:/bbs/USER.LST",
       "'telegard' names no user base the door reads (2089, tg2, synchronet, mystic, wwiv, enigma)"},
      {"", "'' names no user base the door reads (2089, tg2, synchronet, mystic, wwiv, enigma)"},
      {"enigma:", "no path after 'enigma:'"},
  };
  for (const Case& c : cases) {
    // Fresh for each case, so that a message left from the last one cannot pass.
    std::string error;
    EXPECT_FALSE(ParseUserBaseOption(c.Text, error)) << c.Text;
    EXPECT_EQ(error, c.Error);
  }
  std::string error;
  // The text splits at its first colon: "mystic" is the kind, and the rest, drive letter and
  // second colon included, is the path.
  const std::optional<UserBaseOption> withColon = ParseUserBaseOption("mystic:C:/mystic/data/users.dat", error);
  ASSERT_TRUE(withColon);
  EXPECT_EQ(withColon->Path, "C:/mystic/data/users.dat") << "the path may hold colons";
}

}  // namespace
