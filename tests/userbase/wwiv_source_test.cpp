#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "ranking/rank_tables.h"
#include "ranking/ranking_pass.h"
#include "tests/ranking/probe.h"
#include "tests/support/temp_dir.h"
#include "tests/userbase/record_bytes.h"
#include "userbase/user_bases.h"
#include "userbase/wwiv_format.h"

namespace {

// WWIV 5's userrec (sdk/vardec.h), 1024 bytes a record, user n at record n.
constexpr std::size_t RecordSize = 1024;
constexpr std::size_t Name = 0;       // uchar[31], NUL-terminated
constexpr std::size_t FirstOn = 183;  // char[9], "MM/DD/YY"
constexpr std::size_t Inact = 576;
constexpr std::size_t MsgPost = 694;
constexpr std::size_t EmailSent = 696;
constexpr std::size_t FeedbackSent = 698;
constexpr std::size_t Uploaded = 714;
constexpr std::size_t Downloaded = 716;
constexpr std::size_t Logons = 720;
constexpr std::size_t EmailNet = 722;
constexpr std::size_t UploadK = 788;
constexpr std::size_t DownloadK = 792;
constexpr std::size_t TimeOn = 876;  // float, seconds

// A user with every counted field zero, active, the rest noise.
RecordBytes User(std::string_view name) {
  RecordBytes record(RecordSize);
  record.Zeros(Name, 31).Text(Name, name).Number(Inact, 1, 0).Zeros(FirstOn, 9);
  for (const std::size_t field : {MsgPost, EmailSent, FeedbackSent, Uploaded, Downloaded, Logons, EmailNet}) {
    record.Number(field, 2, 0);
  }
  record.Number(UploadK, 4, 0).Number(DownloadK, 4, 0).Float(TimeOn, 0);
  return record;
}

// Record 0 as WWIV leaves it (never written) and the sysop, who leads every list.
std::string Leading() {
  RecordBytes sysop = User("SYSOP");
  for (const std::size_t field : {MsgPost, EmailSent, Uploaded, Downloaded, Logons}) sysop.Number(field, 2, 60000);
  sysop.Number(UploadK, 4, 4000000000).Number(DownloadK, 4, 4000000000).Float(TimeOn, 1e9F);
  return std::string(RecordSize, '\0') + sysop.Bytes();
}

class WwivBase : public ::testing::Test {
 protected:
  std::vector<Walked> Walk(const std::string& bytes) {
    dir_.MakeDirectory("data");
    dir_.Write("data/user.lst", bytes);
    const std::unique_ptr<UserSource> users = OpenUserBase({UserBaseKind::Wwiv, dir_.File("data/user.lst")});
    EXPECT_FALSE(users->Problem());
    if (users->Problem()) return {};
    return WalkSource(*users);
  }
  TempDir dir_;
};

// One user per field, the field's bytes at its offset; every other counted
// field zero, so a wrong offset or width reads a wrong value. 16-bit
// counters are unsigned: 65,535 is no -1.
TEST_F(WwivBase, ReadsEachFieldAtItsOffset) {
  struct Field {
    const char* Name;
    std::size_t Offset;
    std::size_t Width;
    std::int64_t Value;
    Measure Counts;
  } fields[] = {
      {"MSGPOST", MsgPost, 2, 65535, Measure::MessagesPosted},
      {"EMAILSENT", EmailSent, 2, 65535, Measure::PrivateMailPosted},
      {"FEEDBACKSENT", FeedbackSent, 2, 0x1234, Measure::PrivateMailPosted},
      {"EMAILNET", EmailNet, 2, 0x8001, Measure::PrivateMailPosted},
      {"UPLOADED", Uploaded, 2, 40000, Measure::Uploads},
      {"DOWNLOADED", Downloaded, 2, 0x0102, Measure::Downloads},
      {"LOGONS", Logons, 2, 65535, Measure::Calls},
      {"UK", UploadK, 4, 4000000000, Measure::UploadK},  // kilobytes of more than 2^32 bytes
      {"DK", DownloadK, 4, 0xFFFFFFFF, Measure::DownloadK},
  };
  std::string file = Leading();
  for (const Field& field : fields) file += User(field.Name).Number(field.Offset, field.Width, field.Value).Bytes();
  const std::vector<Walked> walked = Walk(file);
  ASSERT_EQ(walked.size(), std::size(fields));
  for (std::size_t user = 0; user < std::size(fields); ++user) {
    const Field& field = fields[user];
    EXPECT_EQ(walked[user].Name, field.Name);
    EXPECT_EQ(walked[user].Number, static_cast<std::int32_t>(user + 2)) << "user n is record n";
    EXPECT_TRUE(walked[user].Ranked);
    EXPECT_EQ(walked[user].Since, 0) << "no first call written";
    for (const Measure measure : CountedMeasures) {
      EXPECT_EQ(walked[user].Record.*DefinitionOf(measure).Count, measure == field.Counts ? field.Value : 0)
          << "measure " << static_cast<int>(measure) << " of the user with " << field.Name;
    }
  }
}

// Feedback to the sysop and network mail are private mail too; the sum
// passes the 16 bits of each field. Network posts stay out of the posts.
TEST_F(WwivBase, PrivateMailIsEmailFeedbackAndNetworkMailTogether) {
  const std::vector<Walked> walked = Walk(Leading() + User("WRITER")
                                                          .Number(EmailSent, 2, 65535)
                                                          .Number(FeedbackSent, 2, 65535)
                                                          .Number(EmailNet, 2, 65535)
                                                          .Number(MsgPost, 2, 7)
                                                          .Number(724, 2, 500)  // postnet
                                                          .Bytes());
  ASSERT_EQ(walked.size(), 1u);
  EXPECT_EQ(walked[0].Record.PrivateMailPosted, 3 * 65535);
  EXPECT_EQ(walked[0].Record.MessagesPosted, 7);
}

TEST_F(WwivBase, ReadsTheTimeOnlineInWholeMinutesRoundedDown) {
  constexpr float Infinity = std::numeric_limits<float>::infinity();
  struct Case {
    float Seconds;
    std::int64_t Minutes;
  } cases[] = {
      {0, 0},
      {59.9F, 0},
      {60, 1},
      {90.5F, 1},
      {3599.75F, 59},
      {7200, 120},
      {1e9F, 16666666},
      {3e12F, 50000000887},  // the float nearest to 3e12 s: more than 2^32 minutes
      {std::numeric_limits<float>::max(), std::numeric_limits<std::int64_t>::max()},
      {Infinity, 0},
      {-Infinity, 0},
      {-60, 0},
      {-0.0F, 0},
      {std::nanf(""), 0},
      {std::numeric_limits<float>::denorm_min(), 0},
  };
  std::string file = Leading();
  for (const Case& c : cases) file += User("TIMER").Float(TimeOn, c.Seconds).Bytes();
  const std::vector<Walked> walked = Walk(file);
  ASSERT_EQ(walked.size(), std::size(cases));
  for (std::size_t index = 0; index < walked.size(); ++index) {
    EXPECT_EQ(walked[index].Record.MinutesOnline, cases[index].Minutes) << cases[index].Seconds << " s";
  }
}

// At every whole minute a float holds exactly, and just below it.
TEST(FloatSeconds, RoundDownAtEveryMinuteBoundary) {
  for (std::int64_t minutes = 1; minutes < 279620; minutes += 7) {
    const auto boundary = static_cast<float>(minutes * 60);
    ASSERT_EQ(WholeMinutes(boundary), minutes) << minutes;
    ASSERT_EQ(WholeMinutes(std::nextafter(boundary, 0.0F)), minutes - 1) << minutes;
    ASSERT_EQ(WholeMinutes(std::nextafter(boundary, boundary * 2)), minutes) << minutes;
  }
  // Past 2^24 seconds every float is a whole number of seconds; below 2^53
  // every minute is exact, beyond it within one (some 285 million years).
  for (int power = 19; power < 63; ++power) {
    const float seconds = std::ldexp(1.0F, power) * 60;  // 2^power minutes, exactly
    const float below = std::nextafter(seconds, 0.0F);
    const std::int64_t minutes = std::int64_t{1} << power;
    if (seconds < 0x1p53F) {
      EXPECT_EQ(WholeMinutes(seconds), minutes) << power;
      EXPECT_EQ(WholeMinutes(below), static_cast<std::int64_t>(below) / 60) << power;
    } else {
      EXPECT_LE(std::abs(WholeMinutes(seconds) - minutes), 1) << power;
    }
  }
}

TEST_F(WwivBase, LeavesOutDeletedAndInactiveUsersWhoseRecordsStay) {
  struct Case {
    int Inact;
    bool Ranked;
  } cases[] = {{0, true}, {0x01, false}, {0x02, false}, {0x03, false}, {0x04, true}, {0x80, true}, {0x81, false}};
  std::string file = Leading();
  for (const Case& c : cases) file += User("SOMEONE").Number(Inact, 1, c.Inact).Number(MsgPost, 2, 9).Bytes();
  const std::vector<Walked> walked = Walk(file);
  ASSERT_EQ(walked.size(), std::size(cases));
  for (std::size_t index = 0; index < walked.size(); ++index) {
    EXPECT_EQ(walked[index].Ranked, cases[index].Ranked) << "inact " << cases[index].Inact;
    EXPECT_EQ(walked[index].Number, static_cast<std::int32_t>(index + 2)) << "every record keeps its number";
    EXPECT_EQ(walked[index].Record.MessagesPosted, 9);
  }
}

// The first call's date text as a day number: what stays with the person.
TEST_F(WwivBase, TellsTheFirstCallAsADayNumber) {
  struct Case {
    std::string Text;  // the nine bytes at firston
    std::int64_t Day;
  } cases[] = {
      {std::string("06/01/12\0", 9), 15492},  {std::string("01/01/70\0", 9), 0},
      {std::string("12/31/29\0", 9), 21914},   // 2029: years below 30 are the 2000s
      {std::string("01/01/30\0", 9), -14610},  // 1930
      {std::string("02/29/00\0", 9), 11016},  {std::string("02/29/01\0", 9), 0},
      {std::string("13/01/99\0", 9), 0},      {std::string("00/10/99\0", 9), 0},
      {std::string("04/31/99\0", 9), 0},      {std::string("Never.\0\0\0", 9), 0},
      {std::string("06/01/12X", 9), 0},       {std::string("6/1/2012\0", 9), 0},
  };
  std::string file = Leading();
  for (const Case& c : cases) file += User("DATED").Text(FirstOn, c.Text).Bytes();
  const std::vector<Walked> walked = Walk(file);
  ASSERT_EQ(walked.size(), std::size(cases));
  for (std::size_t index = 0; index < walked.size(); ++index) {
    EXPECT_EQ(walked[index].Since, cases[index].Day) << cases[index].Text.c_str();
  }
}

TEST_F(WwivBase, ReadsNamesUpToTheirNulAsTheyStand) {
  const std::string thirty(30, 'N');
  const std::string thirtyOne = "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234";
  struct Case {
    std::string Field;  // the 31 bytes of the name
    std::string Name;
  } cases[] = {
      {thirty + '\0', thirty},
      {thirtyOne, thirtyOne},  // no NUL at all: the whole field
      {std::string("J\x99RG M\x9aLLER\0GARBAGE", 20), "J\x99RG M\x9aLLER"},
      {std::string("\0LEFT OVER", 10), ""},
  };
  std::string file = Leading();
  for (const Case& c : cases) {
    RecordBytes record = User("");
    record.Text(Name, c.Field);
    file += record.Bytes();
  }
  const std::vector<Walked> walked = Walk(file);
  ASSERT_EQ(walked.size(), std::size(cases));
  for (std::size_t index = 0; index < walked.size(); ++index) EXPECT_EQ(walked[index].Name, cases[index].Name);
}

// Record 0 is never a user, whatever it holds, and record 1 is the sysop.
TEST_F(WwivBase, NeverHandsOutRecordZeroOrTheSysop) {
  const std::string placeholder(RecordSize, '\0');
  const std::vector<Walked> walked = Walk(placeholder + User("SYSOP").Bytes() + User("SECOND").Bytes());
  ASSERT_EQ(walked.size(), 1u);
  EXPECT_EQ(walked[0].Name, "SECOND");
  EXPECT_EQ(walked[0].Number, 2);
}

// A new install: the placeholder and record 1 written as deleted.
TEST_F(WwivBase, ANewInstallRanksNoOne) {
  dir_.Write("user.lst", std::string(RecordSize, '\0') + User("").Number(Inact, 1, 0x01).Bytes());
  InitRankTables();
  EXPECT_EQ(RankUserBase({UserBaseKind::Wwiv, dir_.File("user.lst")}).Walked, 0);
  for (int number = 1; number <= RankListCount; ++number) {
    EXPECT_TRUE(Rankings.Lists[number].Kept);
    EXPECT_EQ(Rankings.Lists[number].Names[1], "None") << number;
  }
}

// As in a Telegard file: of equal values, the earlier user stays ahead in
// the lists of counts, the later goes ahead in those of kilobytes.
TEST_F(WwivBase, TiesBreakByUserNumberInEveryList) {
  std::string file = Leading();
  for (const char* name : {"FIRST", "SECOND"}) {
    file += User(name).Number(MsgPost, 2, 5).Number(Logons, 2, 1).Number(UploadK, 4, 100).Bytes();
  }
  dir_.Write("user.lst", file);
  EXPECT_EQ(RankUserBase({UserBaseKind::Wwiv, dir_.File("user.lst")}).Walked, 2);
  EXPECT_EQ(Rankings.Lists[1].Names[1], "FIRST");
  EXPECT_EQ(Rankings.Lists[1].Names[2], "SECOND");
  EXPECT_EQ(Rankings.Lists[2].Names[1], "FIRST");
  EXPECT_EQ(Rankings.Lists[15].Names[1], "FIRST");
  EXPECT_EQ(Rankings.Lists[16].Names[1], "FIRST");
}

// WWIV opens user.lst for every access under flock(LOCK_EX): the walk waits
// for it, a block at a time.
TEST_F(WwivBase, WaitsForTheBbsToLetGoOfItsLock) {
  std::string file = Leading();
  for (int user = 0; user < 300; ++user) file += User("USER " + std::to_string(user)).Bytes();
  dir_.Write("user.lst", file);
  const int bbs = open(dir_.File("user.lst").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(bbs, 0);
  ASSERT_EQ(flock(bbs, LOCK_EX), 0);
  std::thread letGo([bbs] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    flock(bbs, LOCK_UN);
  });
  const auto start = std::chrono::steady_clock::now();
  const std::unique_ptr<UserSource> users = OpenUserBase({UserBaseKind::Wwiv, dir_.File("user.lst")});
  ASSERT_FALSE(users->Problem());
  const std::vector<Walked> walked = WalkSource(*users);
  letGo.join();
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
  EXPECT_EQ(walked.size(), 300u);
  // Between blocks the door holds nothing: the BBS gets its lock at once.
  EXPECT_EQ(flock(bbs, LOCK_EX | LOCK_NB), 0);
  close(bbs);
}

// Ends that need a process: the fault ends the run.
TEST(WwivBaseFault, AFileThatIsNoUserListEndsWithAClearLine) {
  TempDir sqlite;
  const std::string sqliteFile = std::string("SQLite format 3\0", 16) + std::string(4 * RecordSize - 16, '\1');
  struct Case {
    const char* What;
    std::string Bytes;
    int ExitCode;
    std::string Line;
  } cases[] = {
      {"a record cut short", Leading() + User("ONE").Bytes() + User("CUT").Bytes().substr(0, 1000), 100,
       "valdrek: the WWIV user base user.lst: 4072 bytes are not a whole number of 1024-byte records: not a "
       "WWIV user.lst\n"},
      {"record 0 alone", std::string(RecordSize, '\0'), 100,
       "valdrek: the WWIV user base user.lst: 1024 bytes hold fewer than the 2 records every WWIV user.lst begins "
       "with\n"},
      {"an empty file", "", 100,
       "valdrek: the WWIV user base user.lst: 0 bytes hold fewer than the 2 records every WWIV user.lst begins "
       "with\n"},
      {"an SQLite database of whole pages", sqliteFile, 100,
       "valdrek: the WWIV user base user.lst is an SQLite database, not a WWIV user.lst: it looks like an ENiGMA "
       "user base: name its kind, --userbase enigma:user.lst\n"},
      {"record 0 not as WWIV leaves it", std::string(RecordSize, '\x7F') + Leading().substr(RecordSize), 100,
       "valdrek: the WWIV user base user.lst is not a WWIV user.lst: record 0 is not the empty one WWIV leaves, or "
       "the sysop's name is no NUL-ended text\n"},
      {"a sysop's name without its NUL", Leading().substr(0, RecordSize) + std::string(RecordSize, 'S'), 100,
       "valdrek: the WWIV user base user.lst is not a WWIV user.lst: record 0 is not the empty one WWIV leaves, or "
       "the sysop's name is no NUL-ended text\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("user.lst", c.Bytes);
    const ProcessResult result = RunProbe({"walk", "user.lst"}, dir.Path(), {{"VALDREK_USERFILE", "wwiv"}});
    EXPECT_EQ(result.ExitCode, c.ExitCode) << c.What << "\n" << result.Out << result.Err;
    EXPECT_EQ(result.Out.rfind(c.Line, 0), 0u) << c.What << ": nobody read before the line\n" << result.Out;
    EXPECT_NE(dir.Read("PROG_ERR.LOG").find("Exitcode = 100\r\n"), std::string::npos) << c.What;
  }
}

// A BBS that holds its lock for good: a clear line after the bounded wait,
// as access denied, never a hang.
TEST(WwivBaseFault, ALockHeldPastTheWaitIsAccessDenied) {
  TempDir dir;
  dir.Write("user.lst", Leading() + User("ONE").Bytes());
  const int bbs = open(dir.File("user.lst").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(bbs, 0);
  ASSERT_EQ(flock(bbs, LOCK_EX), 0);
  const auto start = std::chrono::steady_clock::now();
  const ProcessResult result = RunProbe({"walk", "user.lst"}, dir.Path(), {{"VALDREK_USERFILE", "wwiv"}});
  const auto waited = std::chrono::steady_clock::now() - start;
  close(bbs);
  EXPECT_EQ(result.ExitCode, 5) << result.Out << result.Err;
  EXPECT_EQ(result.Out.rfind("valdrek: the WWIV user base user.lst is held locked by another program: no shared "
                             "lock for reading within 2 seconds\n",
                             0),
            0u)
      << result.Out;
  EXPECT_NE(dir.Read("PROG_ERR.LOG").find("Exitcode = 5\r\n"), std::string::npos);
  EXPECT_GE(waited, std::chrono::milliseconds(1900));
  EXPECT_LT(waited, std::chrono::seconds(8));
}

}  // namespace
