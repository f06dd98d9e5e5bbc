/*
 * Tests UserFileReader on files built in temporary directories. Record makes the bytes of one
 * user, Leading the two records that stand before the first user, and Walk opens a file, reads to
 * the end and returns copies of all entries. Damaged files end the program, so those cases go
 * through the probe process and are judged by its exit code, output and log.
 */
#include "ranking/user_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ranking/probe.h"
#include "tests/support/temp_dir.h"
#include "tools/user_list_generator.h"

namespace {

constexpr std::size_t RecordSize = TelegardUserFile.RecordSize;

std::string Record(std::string_view name, const UserRecord& counts = {}) {
  // Bytes that WriteUserRecord does not set stay zero, and the string has the full record size, so
  // records can simply be joined to make a file.
  std::string bytes(RecordSize, '\0');
  WriteUserRecord(TelegardUserFile, name, counts,
                  {reinterpret_cast<unsigned char*>(bytes.data()), bytes.size()});
  return bytes;
}

std::string Leading() { return Record("NEW USER TEMPLATE") + Record("THE SYSOP", SysopRecordUser().Counts); }

// Holds its own copy of an entry, so that a list of users stays valid while the reader moves on
// and after it is closed.
struct Walked {
  std::int32_t Number;
  std::string Name;
  bool Deleted;
  UserRecord Record;
};

std::vector<Walked> Walk(const std::string& path) {
  UserFileReader users;
  // An EXPECT, since ASSERT macros work only in functions that return void.
  EXPECT_TRUE(users.Open(path)) << path;
  std::vector<Walked> walked;
  while (!users.AtEnd()) {
    const UserFileEntry& user = users.Next();
    walked.push_back({user.UserNumber, user.Record.Name.Str(), user.Deleted, user.Record});
  }
  users.Close();
  return walked;
}

class UserFileWalk : public ::testing::Test {
 protected:
  std::vector<Walked> WalkBytes(const std::string& bytes) {
    dir_.Write("USER.LST", bytes);
    return Walk(dir_.File("USER.LST"));
  }
  TempDir dir_;
};

// The two leading records are passed over when reading begins, so AtEnd is already true before the
// first Next.
TEST_F(UserFileWalk, TwoRecordsHoldNoUsers) { EXPECT_TRUE(WalkBytes(Leading()).empty()); }

TEST_F(UserFileWalk, NumbersTheUsersAfterTheLeadingRecordsFromOne) {
  const std::vector<Walked> walked = WalkBytes(Leading() + Record("FIRST") + Record("SECOND") + Record("THIRD"));
  ASSERT_EQ(walked.size(), 3u);
  const char* names[] = {"FIRST", "SECOND", "THIRD"};
  for (std::size_t index = 0; index < walked.size(); ++index) {
    // The third record of the file is user 1, so a user's number is two less than the position of
    // the record.
    EXPECT_EQ(walked[index].Number, static_cast<std::int32_t>(index + 1));
    EXPECT_EQ(walked[index].Name, names[index]);
  }
}

// Written byte by byte, apart from the shared description, so that a wrong
// offset in the description shows here.
TEST_F(UserFileWalk, ReadsTheNineFieldsAtTheirOffsetsLittleEndianAndSigned) {
  std::string record(RecordSize, '\x5A');  // every unread byte is noise
  // The length byte 5 comes first. The noise after it is the letter Z, so a reader that ignored
  // the length would return SMITHZZZ and so on.
  const std::string name = "\x05SMITH";
  record.replace(0, name.size(), name);
  // Takes the offset by value and moves it on with each byte, so a list of bytes lands in
  // consecutive places.
  const auto put = [&](std::size_t offset, std::initializer_list<unsigned char> bytes) {
    for (const unsigned char byte : bytes) record[offset++] = static_cast<char>(byte);
  };
  // The low byte comes first: 34 12 is read as 0x1234, and 00 80 below as 0x8000, which is -32768
  // when signed. For the minutes, 70 11 01 00 is 0x00011170, or 70000, which comes out right only
  // if all four bytes are read.
  put(418, {0x34, 0x12});              // MessagesPosted 0x1234
  put(420, {0xFF, 0xFF});              // PrivateMailPosted -1
  put(2008, {0x00, 0x80});             // Uploads -32768
  put(2010, {0xFF, 0x7F});             // Downloads 32767
  put(2012, {0x78, 0x56, 0x34, 0x12});  // UploadK
  put(2016, {0xFE, 0xFF, 0xFF, 0xFF});  // DownloadK -2
  put(2055, {0x70, 0x11, 0x01, 0x00});  // MinutesOnline 70000, at an odd offset
  put(2059, {0x2A, 0x00});             // Calls 42
  const std::vector<Walked> walked = WalkBytes(Leading() + record);
  ASSERT_EQ(walked.size(), 1u);
  const UserRecord& user = walked[0].Record;
  EXPECT_EQ(user.Name.View(), "SMITH");
  EXPECT_EQ(user.MessagesPosted, 0x1234);
  EXPECT_EQ(user.PrivateMailPosted, -1);
  EXPECT_EQ(user.Uploads, -32768);
  EXPECT_EQ(user.Downloads, 32767);
  EXPECT_EQ(user.UploadK, 0x12345678);
  EXPECT_EQ(user.DownloadK, -2);
  EXPECT_EQ(user.MinutesOnline, 70000);
  EXPECT_EQ(user.Calls, 42);
}

TEST_F(UserFileWalk, CutsNamesTo36Characters) {
  const std::string name37 = std::string(36, 'N') + "X";
  std::string longest(RecordSize, '\0');
  longest[0] = static_cast<char>(255);  // the longest name a length byte can claim
  // The letters run through the alphabet from B, so a copy that starts one byte too early or too
  // late differs from the expected text.
  for (std::size_t index = 1; index <= 255; ++index) longest[index] = static_cast<char>('A' + index % 26);
  // The short records around the longest name show that an oversized length does not disturb the
  // reading of the next record.
  const std::vector<Walked> walked = WalkBytes(Leading() + Record(name37) + longest + Record(""));
  ASSERT_EQ(walked.size(), 3u);
  EXPECT_EQ(walked[0].Name, std::string(36, 'N'));
  EXPECT_EQ(walked[1].Name, longest.substr(1, 36));
  EXPECT_EQ(walked[2].Name, "");
}

// The comparison respects case, blanks and length. A deleted user keeps its place in the
// numbering, so the users after it do not move up.
TEST_F(UserFileWalk, MarksOnlyTheExactNamePurgedUserAsDeleted) {
  struct Case {
    const char* Name;
    bool Deleted;
  } cases[] = {
      {"PURGED USER", true},  {"purged user", false},  {"Purged User", false},
      {"PURGED USERS", false}, {"PURGED USE", false}, {" PURGED USER", false},
  };
  std::string bytes = Leading();
  for (const Case& c : cases) bytes += Record(c.Name);
  const std::vector<Walked> walked = WalkBytes(bytes);
  ASSERT_EQ(walked.size(), std::size(cases));
  for (std::size_t index = 0; index < walked.size(); ++index) {
    EXPECT_EQ(walked[index].Deleted, cases[index].Deleted) << cases[index].Name;
    EXPECT_EQ(walked[index].Number, static_cast<std::int32_t>(index + 1)) << "deleted users count too";
  }
}

TEST_F(UserFileWalk, FindsThePathCaseBlindWithBackslashes) {
  dir_.MakeDirectory("Telegard/Data");
  dir_.Write("Telegard/Data/user.lst", Leading() + Record("FOUND"));
  // Every directory name below the temporary one differs in case from the one on disk, so each
  // step of the path has to be matched, not just the file name.
  const std::vector<Walked> walked = Walk(dir_.Path() + "\\TELEGARD\\DATA\\USER.LST");
  ASSERT_EQ(walked.size(), 1u);
  EXPECT_EQ(walked[0].Name, "FOUND");
}

TEST_F(UserFileWalk, NeedsNoWriteAccess) {
  dir_.Write("USER.LST", Leading() + Record("READER"));
  // For anyone but root, an open that asked for write access would fail with this mode.
  ASSERT_EQ(chmod(dir_.File("USER.LST").c_str(), 0444), 0);
  EXPECT_EQ(Walk(dir_.File("USER.LST")).size(), 1u);
}

TEST_F(UserFileWalk, ReportsAFileItCannotOpen) {
  dir_.MakeDirectory("A DIRECTORY");
  UserFileReader users;
  EXPECT_FALSE(users.Open(""));
  EXPECT_FALSE(users.Open(dir_.File("MISSING.LST")));
  EXPECT_FALSE(users.Open(dir_.File("NOWHERE/USER.LST")));
  // POSIX allows a directory to be opened for reading, so turning it away takes more than a failed
  // open.
  EXPECT_FALSE(users.Open(dir_.File("A DIRECTORY")));
  if (geteuid() != 0) {  // root reads whatever the mode says
    dir_.Write("LOCKED.LST", Leading());
    // With mode 0 the file exists but not even its owner may read it.
    ASSERT_EQ(chmod(dir_.File("LOCKED.LST").c_str(), 0), 0);
    EXPECT_FALSE(users.Open(dir_.File("LOCKED.LST")));
  }
}

// Many blocks, every kind of user: the walk gives back what the generator
// wrote, user by user.
TEST_F(UserFileWalk, GivesBackWhatTheGeneratorWrote) {
  // The shares are per million, so about one user in ten is purged, has a long name, or has
  // extreme values.
  const UserListOptions options{.Seed = 7,
                                .Users = 1000,
                                .PurgedPerMillion = 100000,
                                .LongNamesPerMillion = 100000,
                                .ExtremesPerMillion = 100000};
  ASSERT_TRUE(WriteUserList(dir_.File("USER.LST"), options));
  const std::vector<Walked> walked = Walk(dir_.File("USER.LST"));
  ASSERT_EQ(walked.size(), 1000u);
  // The same options give the same sequence again, so this second generator serves as the expected
  // result. It must be asked once for each user walked, deleted ones included, or the two would
  // run out of step.
  UserListGenerator generator(options);
  for (const Walked& user : walked) {
    const GeneratedUser expected = generator.NextUser();
    // The reader cuts names, so the generated name is cut the same way before comparing. An ASSERT
    // stops at the first difference, as the names after a slip would all be wrong.
    ASSERT_EQ(user.Name, expected.Name.View().substr(0, 36)) << user.Number;
    EXPECT_EQ(user.Deleted, expected.Name == "PURGED USER") << user.Number;
    const UserRecord& got = user.Record;
    const UserRecord& want = expected.Counts;
    EXPECT_TRUE(got.MessagesPosted == want.MessagesPosted && got.PrivateMailPosted == want.PrivateMailPosted &&
                got.Uploads == want.Uploads && got.Downloads == want.Downloads && got.UploadK == want.UploadK &&
                got.DownloadK == want.DownloadK && got.MinutesOnline == want.MinutesOnline &&
                got.Calls == want.Calls)
        << "user " << user.Number;
  }
}

// A record cut short is a fault of the program: it needs a real process.
TEST(UserFileFault, AFileNotMadeOfWholeRecordsEndsWithFault100) {
  // Whole users before the damage are still handed out: with a 1000-byte piece at the end, the
  // walk shows user 2 and fails afterwards. With fewer than two whole records the fault comes
  // before there is any user to show.
  struct Case {
    const char* What;
    std::string Bytes;
    const char* LastUserShown;
  } cases[] = {
      {"a cut-off last record", Leading() + Record("ONE") + Record("TWO") + Record("CUT").substr(0, 1000), "2 TWO\n"},
      {"one byte too many", Leading() + Record("ONE") + "x", "1 ONE\n"},
      {"a single record", Record("NEW USER TEMPLATE"), nullptr},
      {"an empty file", "", nullptr},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("USER.LST", c.Bytes);
    // The probe runs in the case's own directory, so the PROG_ERR.LOG read below can only come
    // from this run.
    const ProcessResult result = RunProbe({"walk", dir.File("USER.LST")}, dir.Path());
    EXPECT_EQ(result.ExitCode, 100) << c.What << "\n" << result.Out << result.Err;
    EXPECT_NE(dir.Read("PROG_ERR.LOG").find("Exitcode = 100\r\n"
                                            "I/O ERROR      :Disk read error, read past eof on Typed File\r\n"),
              std::string::npos)
        << c.What;
    if (c.LastUserShown != nullptr) {
      EXPECT_NE(result.Out.find(c.LastUserShown), std::string::npos) << c.What << "\n" << result.Out;
    } else {
      // rfind with position 0 tests whether the output starts with the text. The termination
      // report begins with "Date : ", so nothing was printed before it.
      EXPECT_EQ(result.Out.rfind("Date : ", 0), 0u) << "no user before the report: " << c.What << "\n" << result.Out;
    }
  }
}

TEST(UserFileFault, AWholeFileEndsNormally) {
  TempDir dir;
  dir.Write("USER.LST", Leading() + Record("ONE"));
  // The name is given in lower case while the file is in upper case, so the probe finds files
  // without regard to case as well.
  const ProcessResult result = RunProbe({"walk", dir.File("user.lst")}, dir.Path());
  EXPECT_EQ(result.ExitCode, 0);
  EXPECT_EQ(result.Out, "1 ONE\nNormal termination\n");
  EXPECT_FALSE(dir.Has("PROG_ERR.LOG"));
}

}  // namespace
