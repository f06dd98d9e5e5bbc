#include "ranking/ranking_pass.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <utility>
#include <vector>

#include "app/bulletins.h"
#include "ranking/stats_config.h"
#include "tests/support/caller_screen.h"
#include "tests/support/temp_dir.h"
#include "tests/support/working_directory.h"
#include "tools/user_list_generator.h"

namespace {

const std::string LightRed = "\x1b[0;1;31;40m";
const std::string LightBlue = "\x1b[0;1;34;40m";
const std::string LightCyan = "\x1b[0;1;36;40m";

// The pass below the title box, in a node directory whose Valdrek.cfg names USER.LST.
class RankingPass : public CallerScreen {
 protected:
  void SetUp() override {
    CallerScreen::SetUp();
    unsetenv("VALDREK_USERFILE");
    Config.UserFilePath = "USER.LST";
    ShowTitleScreen();
    TakeSent();
  }
  void TearDown() override {
    unsetenv("VALDREK_USERFILE");
    CallerScreen::TearDown();
  }

  void Generate(long users, const UserFileFormat& format = TelegardUserFile) {
    const UserListOptions options{.Seed = 3, .Users = users, .PurgedPerMillion = 0};
    ASSERT_TRUE(WriteUserList(node_.File("USER.LST"), options, format));
  }
  void WriteUsers(const std::vector<std::pair<std::string, std::int16_t>>& users) {
    std::string bytes;
    const auto add = [&bytes](std::string_view name, std::int16_t messages) {
      std::string record(TelegardUserFile.RecordSize, '\0');
      UserRecord counts;
      counts.MessagesPosted = messages;
      counts.Calls = 1;
      WriteUserRecord(TelegardUserFile, name, counts, {reinterpret_cast<unsigned char*>(record.data()), record.size()});
      bytes += record;
    };
    add("NEW USER", 0);
    add("SYSOP", 9999);
    for (const auto& [name, messages] : users) add(name, messages);
    node_.Write("USER.LST", bytes);
  }

  TempDir node_;
  WorkingDirectory inNode_{node_.Path()};
};

TEST_F(RankingPass, TheUserNumberCountsUpInPlace) {
  struct Case {
    long Users;
    const char* Row;
    const char* Colours;  // columns 19-22
  } cases[] = {
      {5, "     User Number [05 ]", "BB.9"},
      {42, "     User Number [042]", "BBB9"},
      {100, "     User Number [100]", "BBB9"},
      {1234, "     User Number [1234", "BBBB"},  // four digits run over the bracket
  };
  for (const Case& c : cases) {
    ShowTitleScreen();
    InitRankTables();
    Generate(c.Users);
    TakeSent();
    RunRankingPass();
    EXPECT_EQ(TrimmedScreenRow(9), "     Ordering Statistics") << c.Users;
    EXPECT_EQ(TrimmedScreenRow(10), c.Row) << c.Users;
    EXPECT_EQ(Colours(10, 6, 18), "9999.999999.9") << c.Users;
    EXPECT_EQ(Colours(10, 19, 22), c.Colours) << c.Users;
    const std::string sent = TakeSent();
    // The title box ended in light blue, so the lines need no colour of their own.
    const std::string start = std::string("\r\n     Ordering Statistics \r\n     User Number [   ]\r\n") +
                              "\x1b[10;19H" + LightCyan + "0" + "1" + "\x1b[10;19H" + "0" + "2";
    EXPECT_EQ(sent.substr(0, start.size()), start) << c.Users;
    EXPECT_FALSE(Rankings.Lists[5].Names[1] == "None") << c.Users;
  }
}

TEST_F(RankingPass, BoardsOfMoreThan32767UsersCountOnWithoutWrapping) {
  setenv("VALDREK_USERFILE", "tg2", 1);
  Generate(32770, Telegard2UserFile);
  RunRankingPass();
  EXPECT_EQ(TrimmedScreenRow(10), "     User Number [32770");
}

TEST_F(RankingPass, DeletedUsersAreCountedButRankNowhere) {
  WriteUsers({{"ALPHA", 5}, {"PURGED USER", 900}, {"BETA", 3}});
  RunRankingPass();
  EXPECT_EQ(TrimmedScreenRow(10), "     User Number [03 ]");
  const RankList& top = Rankings.Lists[1];
  EXPECT_EQ(top.Names[1], "ALPHA");
  EXPECT_EQ(top.Values[1], 5);
  EXPECT_EQ(top.Names[2], "BETA");
  EXPECT_EQ(top.Names[3], "None");
}

TEST_F(RankingPass, APlainTextCallerGetsNoCounterAndTheSameLists) {
  Plain();
  WriteUsers({{"ALPHA", 5}, {"BETA", 3}});
  RunRankingPass();
  EXPECT_EQ(TakeSent(), "\r\n     Ordering Statistics \r\n");
  EXPECT_EQ(TrimmedScreenRow(10), "");
  EXPECT_EQ(Rankings.Lists[1].Names[1], "ALPHA");
  EXPECT_EQ(Rankings.Lists[2].Names[1], "BETA");
}

TEST_F(RankingPass, AUserFileThatCannotBeOpenedIsToldTheSysopOnly) {
  const std::string message = "USER.LST not For, please check your Configuration file";
  struct Case {
    const char* Path;
    bool Ansi;
  } cases[] = {{"MISSING.LST", true}, {"", true}, {"MISSING.LST", false}};
  for (const Case& c : cases) {
    if (!c.Ansi) Plain();
    ShowTitleScreen();
    TakeSent();
    InitRankTables();
    Config.UserFilePath = c.Path;
    RunRankingPass();
    const int row = c.Ansi ? 11 : 10;
    EXPECT_EQ(TrimmedScreenRow(row), message) << c.Path;
    // Plain sessions have no colours, the sysop's copy included.
    EXPECT_EQ(Colours(row, 1, 4), c.Ansi ? "CCCC" : Colours(9, 6, 9)) << c.Path;
    // The caller sees only the colour going to light red and back.
    const std::string progress =
        c.Ansi ? "\r\n     Ordering Statistics \r\n     User Number [   ]\r\n" : "\r\n     Ordering Statistics \r\n";
    EXPECT_EQ(TakeSent(), progress + (c.Ansi ? LightRed + LightBlue : "")) << c.Path;
    for (int list = 1; list <= RankListCount; ++list) EXPECT_EQ(Rankings.Lists[list].Names[1], "None") << list;
  }
}

}  // namespace
