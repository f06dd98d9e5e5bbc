/*
 * Checks how a BBS name and user file path reach the global Config, from a configuration file
 * alone or with node settings, and which numbers the parser accepts. The fixture's tests call the
 * reader in their own process and clear Config before each read, since one test makes several.
 * Where the result is an exit code, console text or a log, a child process does the reading and
 * the test inspects what it left.
 */
#include "ranking/stats_config.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

#include "tests/ranking/probe.h"
#include "tests/support/temp_dir.h"
#include "userbase/user_base_kind.h"

namespace {

// ReadStatsConfig looks in the current directory: each test runs in its own.
class ConfigFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(getcwd(home_, sizeof home_), nullptr);
    ASSERT_EQ(chdir(dir_.Path().c_str()), 0);
  }
  // Runs before dir_ is destroyed, so the process has left the temporary directory by the time it
  // is removed.
  void TearDown() override { ASSERT_EQ(chdir(home_), 0); }

  // The result refers to the global Config itself, so another call changes what an earlier
  // reference shows.
  const StatsConfig& Read(std::string_view bytes, std::string_view fileName = "Valdrek.cfg") {
    dir_.Write(fileName, bytes);
    Config = {};
    ReadStatsConfig();
    return Config;
  }

  TempDir dir_;
  char home_[PATH_MAX]{};
};

TEST_F(ConfigFile, TakesTheNameFromLineOneAndThePathFromLineFour) {
  struct Case {
    const char* What;
    std::string Bytes;
    const char* BbsName;
    const char* Path;
  } cases[] = {
      {"DOS line ends", "The Night Owl BBS\r\nSysop\r\n5\r\nC:\\TG\\USER.LST\r\n", "The Night Owl BBS",
       "C:\\TG\\USER.LST"},
      {"Unix line ends", "Owl\nSysop\n5\n/bbs/user.lst\n", "Owl", "/bbs/user.lst"},
      {"bare CR line ends, no end after the path", "Owl\rSysop\r5\r/bbs/user.lst", "Owl", "/bbs/user.lst"},
      {"blanks and code page 437 kept", "  \xB0\xB1 Owl \xB2  \r\n\r\n1\r\n /p \r\n", "  \xB0\xB1 Owl \xB2  ", " /p "},
      {"text after the number is skipped", "Owl\r\n\r\n12 nodes\r\n/p\r\n", "Owl", "/p"},
      {"a signed number", "Owl\r\n\r\n-12\r\n/p\r\n", "Owl", "/p"},
      {"an empty third line moves the path to line 5", "Owl\r\nx\r\n\r\n7\r\n/line5\r\n", "Owl", "/line5"},
      {"the lines after the path are not read", "Owl\r\nx\r\n1\r\n/p\r\nmore\r\n", "Owl", "/p"},
      {"Ctrl-Z ends the file", "Owl\r\nx\r\n1\x1A\r\n/p\r\n", "Owl", ""},
      {"a file of one line", "Owl\r\n", "Owl", ""},
      {"an empty file", "", "", ""},
  };
  for (const Case& c : cases) {
    const StatsConfig& config = Read(c.Bytes);
    EXPECT_EQ(config.BbsName.View(), c.BbsName) << c.What;
    EXPECT_EQ(config.UserFilePath, c.Path) << c.What;
  }
}

// The name loses 45 of its 300 characters, while all 400 of the path, the slash and 399 letters,
// must arrive.
TEST_F(ConfigFile, CutsTheNameAt255ButTakesThePathWhole) {
  const std::string name(300, 'N');
  const std::string path = "/" + std::string(399, 'p');
  const StatsConfig& config = Read(name + "\r\n\r\n0\r\n" + path + "\r\nnext\r\n");
  EXPECT_EQ(config.BbsName.View(), std::string(255, 'N'));
  EXPECT_EQ(config.UserFilePath, path);
}

TEST_F(ConfigFile, IsFoundWhateverTheCaseOfItsName) {
  EXPECT_EQ(Read("Owl\r\n\r\n0\r\n/p\r\n", "VALDREK.CFG").BbsName.View(), "Owl");
}

// The value sets the limit, not the count of digits: ten digits in "0000032767" pass, while
// "32768" gives no value instead of wrapping to -32768.
TEST(ParseWholeNumber, TakesASignAndDecimalDigitsWithin16Bits) {
  struct Case {
    const char* Token;
    std::optional<std::int16_t> Value;
  } cases[] = {
      {"0", 0},
      {"-12", -12},
      {"+12", 12},
      {"32767", 32767},
      {"-32768", -32768},
      {"0000032767", 32767},
      {"32768", std::nullopt},
      {"-32769", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"1x", std::nullopt},
      {"x1", std::nullopt},
      {"-", std::nullopt},
      {"+", std::nullopt},
      {"--1", std::nullopt},
      {"1-", std::nullopt},
      {"$1F", std::nullopt},
      {"1.5", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseWholeNumber(c.Token), c.Value) << c.Token;
}

TEST(ConfigFileEnd, TextOnTheThirdLineIsFault106) {
  TempDir dir;
  dir.Write("Valdrek.cfg", "Owl\r\n\r\ntwelve\r\n/p\r\n");
  const ProcessResult result = RunProbe({"config"}, dir.Path());
  EXPECT_EQ(result.ExitCode, 106) << result.Out << result.Err;
  EXPECT_NE(dir.Read("PROG_ERR.LOG").find("Exitcode = 106\r\nI/O ERROR      :Bad numeric format\r\n"),
            std::string::npos)
      << dir.Read("PROG_ERR.LOG");
}

// The exit code is 0 here as it is after a good file, so the printed reason tells the two apart;
// unlike the numeric fault, this ending writes no log.
TEST(ConfigFileEnd, AMissingFileEndsWithItsReasonAndExitCode0) {
  TempDir dir;
  const ProcessResult result = RunProbe({"config"}, dir.Path());
  EXPECT_EQ(result.ExitCode, 0);
  EXPECT_EQ(result.Out, "VALDREK.CFG not found, please check documentation\nNormal termination\n");
  EXPECT_FALSE(dir.Has("PROG_ERR.LOG"));
}

TEST(ConfigFileEnd, AGoodFileLetsTheProgramGoOn) {
  TempDir dir;
  dir.Write("valdrek.CFG", "Owl\r\n\r\n-12\r\n/p\r\n");
  const ProcessResult result = RunProbe({"config"}, dir.Path());
  EXPECT_EQ(result.ExitCode, 0);
  EXPECT_EQ(result.Out, "[Owl] [/p]\nNormal termination\n");
}

// valdrek.ini's bbs-name comes before line 1; with it and a path for the
// user base, no Valdrek.cfg is needed.
TEST_F(ConfigFile, TheNodeSettingGivesTheNameAndStandsInForAMissingFile) {
  struct Case {
    const char* What;
    const char* Config;  // Valdrek.cfg, none when null
    const char* Settings;
    // When false, the name stays empty too, even in the fourth case, where bbs-name is given.
    bool Loaded;
    const char* BbsName;
    // Stays empty in the third case although userbase names a path: that path does not go into
    // this field.
    const char* Path;
  } cases[] = {
      {"the name before line 1", "Owl\r\nx\r\n1\r\nUSER.LST\r\n", "bbs-name = The Night Owl", true, "The Night Owl",
       "USER.LST"},
      {"no name: line 1", "Owl\r\nx\r\n1\r\nUSER.LST\r\n", "history = on", true, "Owl", "USER.LST"},
      {"no file, the name and the path", nullptr, "bbs-name = Owl\nuserbase = wwiv:/bbs/data/user.lst", true, "Owl",
       ""},
      {"no file, the name and a kind alone", nullptr, "bbs-name = Owl\nuserbase = wwiv", false, "", ""},
      {"no file, the path alone", nullptr, "userbase = wwiv:/bbs/data/user.lst", false, "", ""},
  };
  for (const Case& c : cases) {
    // The cases share one directory, so without this the third would find the second's file. The
    // first pass has nothing to remove, hence the unchecked result.
    std::remove("Valdrek.cfg");
    if (c.Config != nullptr) dir_.Write("Valdrek.cfg", c.Config);
    const NodeSettings node = ParseNodeSettings(c.Settings, "valdrek.ini").Settings;
    // Without the reset, the fourth case would still show "Owl" from the third.
    Config = {};
    EXPECT_EQ(LoadStatsConfig({SettledUserBase(std::nullopt, node), {}, node, {}}), c.Loaded) << c.What;
    EXPECT_EQ(Config.BbsName.View(), c.BbsName) << c.What;
    EXPECT_EQ(Config.UserFilePath, c.Path) << c.What;
  }
}

}  // namespace
