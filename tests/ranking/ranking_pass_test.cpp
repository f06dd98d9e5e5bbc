/*
 * Runs the whole ranking pass over a user file in a temporary node directory and checks three
 * results: the sysop's screen, the bytes sent to the caller, and the lists in Rankings. The title
 * screen has to be drawn first, since it settles the row and colour the pass goes on from, and its
 * output is then discarded so that TakeSent returns only what the pass sent. The user file is
 * either generated in bulk, for the counter, or written record by record, for who gets ranked. A
 * clock that stands still or steps on decides how many counter updates are sent.
 */
#include "ranking/ranking_pass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/bulletins.h"
#include "platform/clock.h"
#include "ranking/stats_config.h"
#include "tests/support/caller_screen.h"
#include "tests/support/temp_dir.h"
#include "tests/support/working_directory.h"
#include "tools/user_list_generator.h"
#include "userbase/telegard_format.h"

namespace {

// Complete sequences, reset included, because the tests compare what is sent byte for byte. On
// screen the same colours read as C, 9 and B.
const std::string LightRed = "\x1b[0;1;31;40m";
const std::string LightBlue = "\x1b[0;1;34;40m";
const std::string LightCyan = "\x1b[0;1;36;40m";

// The pass below the title box, in a node directory whose Valdrek.cfg names USER.LST.
class RankingPass : public CallerScreen {
 protected:
  void SetUp() override {
    CallerScreen::SetUp();
    Config.UserFilePath = "USER.LST";
    ShowTitleScreen(UserBaseKind::Telegard);
    TakeSent();
  }

  // The fixed seed gives the same users on every run, and no purged ones, so the last number shown
  // equals the count asked for. It returns void because ASSERT_TRUE needs that.
  void Generate(long users, const UserFileFormat& format = TelegardUserFile) {
    const UserListOptions options{.Seed = 3, .Users = users, .PurgedPerMillion = 0};
    ASSERT_TRUE(WriteUserList(node_.File("USER.LST"), options, format));
  }
  void WriteUsers(const std::vector<std::pair<std::string, std::int16_t>>& users) {
    std::string bytes;
    const auto add = [&bytes](std::string_view name, std::int16_t messages) {
      // Zero-filled to the full record size, so that each record starts at a multiple of it and
      // fields not set here read as zero bytes.
      std::string record(TelegardUserFile.RecordSize, '\0');
      UserRecord counts;
      counts.MessagesPosted = messages;
      counts.Calls = 1;
      WriteUserRecord(TelegardUserFile, name, counts, {reinterpret_cast<unsigned char*>(record.data()), record.size()});
      bytes += record;
    };
    // The pass neither counts nor ranks these two leading records. Their values would show it:
    // 9999 would head the top posters and 0 the lowest ones.
    add("NEW USER", 0);
    add("SYSOP", 9999);
    for (const auto& [name, messages] : users) add(name, messages);
    node_.Write("USER.LST", bytes);
  }

  // Must stay ahead of inNode_, which is built from its path; members are constructed in the order
  // they are declared.
  TempDir node_;
  WorkingDirectory inNode_{node_.Path()};
};

// The bracket opens in column 18, which leaves columns 19 to 21 for digits and 22 for the closing
// bracket. Numbers below 100 get one leading zero, so 5 shows as "05" with a blank after it and 42
// as "042". The fourth digit of 1000 overwrites the bracket, and column 22 turns from 9 to B.
TEST_F(RankingPass, TheUserNumberCountsUpInPlace) {
  struct Case {
    long Users;
    const char* Row;
    const char* Colours;  // columns 19-22
    const char* Last;     // the last number as sent
  } cases[] = {
      {5, "     User Number [05 ]", "BB.9", "05"},
      {42, "     User Number [042]", "BBB9", "042"},
      {99, "     User Number [099]", "BBB9", "099"},
      {100, "     User Number [100]", "BBB9", "100"},
      {999, "     User Number [999]", "BBB9", "999"},
      {1000, "     User Number [1000", "BBBB", "1000"},  // four digits run over the bracket
      {1234, "     User Number [1234", "BBBB", "1234"},
  };
  for (const Case& c : cases) {
    ShowTitleScreen(UserBaseKind::Telegard);
    // Clears the names of the previous case, which could otherwise satisfy the check on list 5
    // below.
    InitRankTables();
    Generate(c.Users);
    TakeSent();
    RunRankingPass();
    EXPECT_EQ(TrimmedScreenRow(9), "     Ordering Statistics") << c.Users;
    EXPECT_EQ(TrimmedScreenRow(10), c.Row) << c.Users;
    EXPECT_EQ(Colours(10, 6, 18), "9999.999999.9") << c.Users;
    EXPECT_EQ(Colours(10, 19, 22), c.Colours) << c.Users;
    const std::string sent = TakeSent();
    // The title box ended in light blue, so the lines need no colour of their own. The
    // clock stands still: the first number and the last.
    const std::string start = std::string("\r\n     Ordering Statistics \r\n     User Number [   ]\r\n") +
                              "\x1b[10;19H" + LightCyan + "0" + "1";
    // The colour is sent once, with the first number; the last one needs only the cursor move, as
    // light cyan is still set.
    EXPECT_EQ(sent, start + "\x1b[10;19H" + c.Last) << c.Users;
    EXPECT_FALSE(Rankings.Lists[5].Names[1] == "None") << c.Users;
  }
}

// A clock that moves on by a twentieth of a second each time it is read.
class SteppingClock final : public Clock {
 public:
  // Time() is const, hence the mutable count. The hour stays at 13 while minutes and seconds
  // carry: at 6005 hundredths the time is 13:01:00.05.
  TimeOfDay Time() const override {
    hundredths_ += 5;
    return {13, static_cast<std::uint8_t>(hundredths_ / 6000 % 60), static_cast<std::uint8_t>(hundredths_ / 100 % 60),
            static_cast<std::uint8_t>(hundredths_ % 100)};
  }
  CalendarDate Date() const override { return {2026, 12, 22}; }

 private:
  mutable long hundredths_ = 0;
};

// The numbers the caller was sent, in order.
std::vector<long> NumbersSent(const std::string& sent) {
  // Each counter update starts with the same cursor move, so finding the moves finds the numbers.
  // Only the first is followed by a colour, which is skipped. The 12 characters taken may run into
  // the next escape sequence, but stol stops at the first non-digit, and it reads "01" as 1.
  std::vector<long> numbers;
  const std::string move = "\x1b[10;19H";
  for (std::size_t at = sent.find(move); at != std::string::npos; at = sent.find(move, at + 1)) {
    std::size_t digits = at + move.size();
    if (sent.compare(digits, LightCyan.size(), LightCyan) == 0) digits += LightCyan.size();
    numbers.push_back(std::stol(sent.substr(digits, 12)));
  }
  return numbers;
}

class ThrottledRankingPass : public RankingPass {
 protected:
  void SetUp() override {
    RankingPass::SetUp();
    // Comes after the base SetUp, so that this is the clock in use when the test begins.
    UseClock(clock_);
  }
  SteppingClock clock_;
};

TEST_F(ThrottledRankingPass, ACallerOnASlowLineStillSeesTheCounterAdvance) {
  driver_.StatusCallsStillSending = 3;
  Generate(3000);
  TakeSent();
  RunRankingPass();
  const std::vector<long> numbers = NumbersSent(TakeSent());
  // More than two numbers means some were sent between the first and the last. This has to be an
  // assertion, as back() below needs a number to return.
  ASSERT_GE(numbers.size(), 3u);
  // The integer division gives 46, so a pass that sent anything near every number would fail.
  // Sorted and without equal neighbours together mean strictly rising.
  EXPECT_LT(numbers.size(), 3000u / 64);
  EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
  EXPECT_EQ(std::adjacent_find(numbers.begin(), numbers.end()), numbers.end());
  EXPECT_EQ(numbers.back(), 3000);
  EXPECT_EQ(TrimmedScreenRow(10), "     User Number [3000");
}

TEST_F(ThrottledRankingPass, ALineThatNeverEmptiesGetsOnlyTheFirstAndTheLastNumber) {
  driver_.StatusCallsStillSending = -1;
  Generate(3000);
  TakeSent();
  RunRankingPass();
  // The first and the last number go out whatever the line reports, so the caller still ends on
  // the right total.
  EXPECT_EQ(NumbersSent(TakeSent()), (std::vector<long>{1, 3000}));
  EXPECT_EQ(TrimmedScreenRow(10), "     User Number [3000");
  EXPECT_EQ(Colours(10, 19, 22), "BBBB");
}

TEST_F(RankingPass, BoardsOfMoreThan32767UsersCountOnWithoutWrapping) {
  // Just past 32767, the largest signed 16-bit value; a counter of that width would have turned
  // negative before the last user.
  Generate(32770, Telegard2UserFile);
  RunRankingPass({.UserBase = {UserBaseKind::Telegard2, std::nullopt}, .History = {}, .Node = {}, .League = {}});
  EXPECT_EQ(TrimmedScreenRow(10), "     User Number [32770");
}

TEST_F(RankingPass, DeletedUsersAreCountedButRankNowhere) {
  // With 900 messages the purged user would lead list 1 if it were ranked. It counts only in the
  // "03".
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
  // Without cursor moves a number cannot be updated in place, so the whole "User Number" line is
  // left out.
  EXPECT_EQ(TakeSent(), "\r\n     Ordering Statistics \r\n");
  EXPECT_EQ(TrimmedScreenRow(10), "");
  EXPECT_EQ(Rankings.Lists[1].Names[1], "ALPHA");
  EXPECT_EQ(Rankings.Lists[2].Names[1], "BETA");
}

// The caller never sees it; the sysop's screen, whose notice the menu soon
// paints over, and the log do.
TEST_F(RankingPass, AUserFileThatCannotBeOpenedIsToldTheSysopOnly) {
  // The same text is expected for each path below, so the name in it is fixed wording. The
  // configured path and the reason appear in the log entry.
  const std::string message = "USER.LST not For, please check your Configuration file";
  struct Case {
    const char* Path;
    bool Ansi;
    const char* Reason;
  } cases[] = {{"MISSING.LST", true, "No such file or directory"},
               {"", true, "Valdrek.cfg names no user file in line 4"},
               {"MISSING.LST", false, "No such file or directory"}};
  for (const Case& c : cases) {
    // The plain case stands last in the table because nothing in this loop turns ANSI on again.
    if (!c.Ansi) Plain();
    ShowTitleScreen(UserBaseKind::Telegard);
    TakeSent();
    InitRankTables();
    Config.UserFilePath = c.Path;
    RunRankingPass();
    // An ANSI session has the "User Number" line in row 10, which puts the message one row lower.
    const int row = c.Ansi ? 11 : 10;
    EXPECT_EQ(TrimmedScreenRow(row), message) << c.Path;
    // Plain sessions have no colours, the sysop's copy included.
    EXPECT_EQ(Colours(row, 1, 4), c.Ansi ? "CCCC" : Colours(9, 6, 9)) << c.Path;
    // The caller sees only the colour going to light red and back.
    const std::string progress =
        c.Ansi ? "\r\n     Ordering Statistics \r\n     User Number [   ]\r\n" : "\r\n     Ordering Statistics \r\n";
    EXPECT_EQ(TakeSent(), progress + (c.Ansi ? LightRed + LightBlue : "")) << c.Path;
    // With no file read, the lists must still hold just their start entries.
    for (int list = 1; list <= RankListCount; ++list) EXPECT_EQ(Rankings.Lists[list].Names[1], "None") << list;
    const std::string log = node_.Read("PROG_ERR.LOG");
    EXPECT_NE(log.find("\r\nUser Base Not Read\r\nNode : 01\r\nKind : 2089\r\nPath : " + std::string(c.Path) + "\r\n" +
                       c.Reason + "\r\n"),
              std::string::npos)
        << log;
    // Removed so that the next case finds only its own entry in the log.
    std::filesystem::remove(node_.File("PROG_ERR.LOG"));
  }
}

}  // namespace
