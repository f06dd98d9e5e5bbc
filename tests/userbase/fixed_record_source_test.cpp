/*
 * Builds user files in memory record by record, lets a UserFileReader walk or look them up, and
 * compares what comes out with the bytes put in. Most tests go through the fixture: record helpers
 * make the bytes, WalkBytes writes them to a temporary directory, and Walk copies the decoded
 * users out for comparison. Two tests write fields at literal offsets instead, and one compares
 * whole files of 1000 users with a second run of the generator. Reads that should end the program,
 * or meet a file cut under them, run in a probe process, judged by its exit code, its output and
 * PROG_ERR.LOG.
 */
#include "userbase/fixed_record_source.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/ranking/probe.h"
#include "tests/support/temp_dir.h"
#include "tools/user_list_generator.h"
#include "userbase/fixed_record_formats.h"
#include "userbase/telegard_format.h"

namespace {

// The size of one record in the layout Walk uses by default; the byte-built records and the cut
// sizes further down are reckoned from it.
constexpr std::size_t RecordSize = TelegardUserFile.RecordSize;

// One whole record as the shared format description lays it out. The string is zero-filled to the
// full record size before WriteUserRecord gets a view of its bytes, so records can be joined with
// + and stay aligned.
std::string RecordOf(const UserFileFormat& format, std::string_view name, const UserRecord& counts = {},
                     bool flaggedDeleted = false) {
  std::string bytes(format.RecordSize, '\0');
  WriteUserRecord(format, name, counts, {reinterpret_cast<unsigned char*>(bytes.data()), bytes.size()},
                  {flaggedDeleted ? 1u : 0u});
  return bytes;
}

// The short form for the default layout. It cannot set the deleted flag; tests that need the flag
// call RecordOf or patch the byte.
std::string Record(std::string_view name, const UserRecord& counts = {}) {
  return RecordOf(TelegardUserFile, name, counts);
}

// The two records that stand before the ordinary users: the template as record 0 and the sysop as
// record 1. A file built without them would have its first two users taken for these.
std::string LeadingOf(const UserFileFormat& format) {
  return RecordOf(format, "NEW USER TEMPLATE") + RecordOf(format, "THE SYSOP", SysopRecordUser().Counts);
}

std::string Leading() { return LeadingOf(TelegardUserFile); }

// A copy of what one step of the walk handed out, kept by value so that it can be compared after
// the reader has gone on or been closed.
struct Walked {
  std::int32_t Number;
  std::string Name;
  bool Deleted;
  UserRecord Record;
  std::int64_t Since;
};

// Walks the whole file without asking for the sysop, so the first user returned is the one in
// record 2. The check on Open is an EXPECT because an ASSERT cannot stand in a function that
// returns a value.
std::vector<Walked> Walk(const std::string& path, const UserFileFormat& format = TelegardUserFile) {
  UserFileReader users(format);
  EXPECT_TRUE(users.Open(path)) << path;
  std::vector<Walked> walked;
  while (!users.AtEnd()) {
    const UserEntry& user = users.Next();
    // Deleted is the reverse of Ranked: the walk still hands out a deleted user, marked as not to
    // be ranked.
    walked.push_back({user.UserNumber, user.Record.Name.Str(), !user.Ranked, user.Record, user.Since});
  }
  users.Close();
  return walked;
}

class UserFileWalk : public ::testing::Test {
 protected:
  // Puts the bytes in USER.LST of the test's own directory and walks that file, so a test has to
  // supply the leading records itself.
  std::vector<Walked> WalkBytes(const std::string& bytes, const UserFileFormat& format = TelegardUserFile) {
    dir_.Write("USER.LST", bytes);
    return Walk(dir_.File("USER.LST"), format);
  }
  TempDir dir_;
};

// The lower limit of a valid file: the template and the sysop alone are read without a fault and
// give an empty walk.
TEST_F(UserFileWalk, TwoRecordsHoldNoUsers) { EXPECT_TRUE(WalkBytes(Leading()).empty()); }

// The BBS numbers its users by record: record 1 is the sysop, user 1.
TEST_F(UserFileWalk, NumbersTheUsersByTheirRecords) {
  const std::vector<Walked> walked = WalkBytes(Leading() + Record("FIRST") + Record("SECOND") + Record("THIRD"));
  ASSERT_EQ(walked.size(), 3u);
  const char* names[] = {"FIRST", "SECOND", "THIRD"};
  for (std::size_t index = 0; index < walked.size(); ++index) {
    // Index 0 is record 2, after the two leading records, so FIRST is user 2, SECOND 3 and THIRD
    // 4.
    EXPECT_EQ(walked[index].Number, static_cast<std::int32_t>(index + 2));
    EXPECT_EQ(walked[index].Name, names[index]);
  }
}

// Written byte by byte, apart from the shared description, so that a wrong
// offset in the description shows here.
TEST_F(UserFileWalk, ReadsTheNineFieldsAtTheirOffsetsLittleEndianAndSigned) {
  std::string record(RecordSize, '\x5A');  // every unread byte is noise
  // A length byte of 5, then the characters. The hex escape ends at S because S is no hex digit; a
  // name beginning with A to F would be swallowed into the escape and would have to be split off
  // as a literal of its own.
  const std::string name = "\x05SMITH";
  record.replace(0, name.size(), name);
  // Writes the bytes at consecutive offsets, in the order given. The offset is a copy, so counting
  // it up does not touch the caller's value. With the low byte first, 0x34, 0x12 stands for 0x34 +
  // 0x12 * 256 = 0x1234.
  const auto put = [&](std::size_t offset, std::initializer_list<unsigned char> bytes) {
    for (const unsigned char byte : bytes) record[offset++] = static_cast<char>(byte);
  };
  put(418, {0x34, 0x12});               // MessagesPosted 0x1234
  put(420, {0xFF, 0xFF});               // PrivateMailPosted -1
  put(2008, {0x00, 0x80});              // Uploads -32768
  put(2010, {0xFF, 0x7F});              // Downloads 32767
  put(2012, {0x78, 0x56, 0x34, 0x12});  // UploadK
  put(2016, {0xFE, 0xFF, 0xFF, 0xFF});  // DownloadK -2
  // Worked out: 0x70 + 0x11 * 256 + 0x01 * 65536 = 112 + 4352 + 65536 = 70000, a value that two
  // bytes could not hold.
  put(2055, {0x70, 0x11, 0x01, 0x00});  // MinutesOnline 70000, at an odd offset
  put(2059, {0x2A, 0x00});              // Calls 42
  const std::vector<Walked> walked = WalkBytes(Leading() + record);
  ASSERT_EQ(walked.size(), 1u);
  const UserRecord& user = walked[0].Record;
  EXPECT_EQ(user.Name.View(), "SMITH");
  EXPECT_EQ(user.MessagesPosted, 0x1234);
  // FF FF has to come back as -1; a reader that took the field as unsigned would give 65535 here.
  EXPECT_EQ(user.PrivateMailPosted, -1);
  EXPECT_EQ(user.Uploads, -32768);
  EXPECT_EQ(user.Downloads, 32767);
  EXPECT_EQ(user.UploadK, 0x12345678);
  EXPECT_EQ(user.DownloadK, -2);
  EXPECT_EQ(user.MinutesOnline, 70000);
  EXPECT_EQ(user.Calls, 42);
}

TEST_F(UserFileWalk, CutsNamesTo36Characters) {
  // One character over the limit, with an X at the end that must not show up in the result.
  const std::string name37 = std::string(36, 'N') + "X";
  std::string longest(RecordSize, '\0');
  longest[0] = static_cast<char>(255);  // the longest name a length byte can claim
  // All 255 claimed characters are really there, so the name must end at 36 because of the limit
  // and not because the text runs out. The letters change from place to place (index 1 is B, index
  // 2 is C), so a cut that starts one byte off shows too.
  for (std::size_t index = 1; index <= 255; ++index) longest[index] = static_cast<char>('A' + index % 26);
  const std::vector<Walked> walked = WalkBytes(Leading() + Record(name37) + longest + Record(""));
  ASSERT_EQ(walked.size(), 3u);
  EXPECT_EQ(walked[0].Name, std::string(36, 'N'));
  EXPECT_EQ(walked[1].Name, longest.substr(1, 36));
  // A record with an empty name is still a user: it is handed out and takes a number.
  EXPECT_EQ(walked[2].Name, "");
}

// The near misses differ from the purged name in case, by one letter more, by one letter less and
// by a leading space, so a comparison by prefix, without case or after trimming fails here.
TEST_F(UserFileWalk, MarksOnlyTheExactNamePurgedUserAsDeleted) {
  struct Case {
    const char* Name;
    bool Deleted;
  } cases[] = {
      {"PURGED USER", true},   {"purged user", false}, {"Purged User", false},
      {"PURGED USERS", false}, {"PURGED USE", false},  {" PURGED USER", false},
  };
  std::string bytes = Leading();
  for (const Case& c : cases) bytes += Record(c.Name);
  const std::vector<Walked> walked = WalkBytes(bytes);
  ASSERT_EQ(walked.size(), std::size(cases));
  for (std::size_t index = 0; index < walked.size(); ++index) {
    EXPECT_EQ(walked[index].Deleted, cases[index].Deleted) << cases[index].Name;
    EXPECT_EQ(walked[index].Number, static_cast<std::int32_t>(index + 2)) << "deleted users count too";
  }
}

// One user read by number, before and during the walk, as the walk would
// hand them out; none for a leading record not handed out or one past the end.
TEST_F(UserFileWalk, ReadsOneUserByNumberAsTheWalkDecodesIt) {
  // Both Telegard layouts go through the same look-ups, since they differ in record size and in
  // the offsets of their fields.
  for (const UserFileFormat* format : {&TelegardUserFile, &Telegard2UserFile}) {
    SCOPED_TRACE(format->SettingName);
    // Counts are set for SECOND alone, so a look-up that lands on a neighbouring record reads 0
    // instead of 7 and 123456.
    UserRecord counts;
    counts.Calls = 7;
    counts.UploadK = 123456;
    dir_.Write("USER.LST", LeadingOf(*format) + RecordOf(*format, "FIRST") + RecordOf(*format, "SECOND", counts) +
                               RecordOf(*format, "PURGED USER"));
    // Whether the sysop is offered decides two things below: whether number 1 is found, and who
    // comes first in the walk.
    for (const bool offerSysop : {false, true}) {
      UserFileReader users(*format);
      ASSERT_TRUE(users.Open(dir_.File("USER.LST"), offerSysop));
      // The file holds records 0 to 4. Number 0 is the template and is not handed out even when
      // the sysop is offered; 5 is the first number past the end. INT32_MAX times a record size
      // does not fit in 32 bits, so an offset reckoned that narrowly would go wrong. Ranked is not
      // compared in the rows without a name.
      const struct {
        std::int32_t Number;
        const char* Name;  // none: no user of that number is handed out
        bool Ranked;
      } cases[] = {{0, nullptr, false},       {1, offerSysop ? "THE SYSOP" : nullptr, true},
                   {2, "FIRST", true},        {3, "SECOND", true},
                   {4, "PURGED USER", false}, {5, nullptr, false},
                   {-1, nullptr, false},      {INT32_MAX, nullptr, false}};
      for (const auto& c : cases) {
        const UserLookUp found = users.UserNumbered(c.Number);
        // Supported stays true when no user is found: it tells that the source can look users up
        // at all, not that this number exists.
        EXPECT_TRUE(found.Supported);
        // An ASSERT, because the lines after the continue read through the optional and need it to
        // hold a user.
        ASSERT_EQ(found.User.has_value(), c.Name != nullptr) << c.Number;
        if (!c.Name) continue;
        EXPECT_EQ(found.User->UserNumber, c.Number);
        EXPECT_EQ(found.User->Record.Name.Str(), c.Name);
        EXPECT_EQ(found.User->Ranked, c.Ranked) << c.Number;
      }
      ASSERT_FALSE(users.AtEnd());
      // Taken as a copy, not a reference, so that the look-ups and steps that follow cannot change
      // what is compared below.
      const UserEntry first = users.Next();
      // The walk's place is left alone, and what it hands out is what the look-up read.
      EXPECT_EQ(users.UserNumbered(3).User->Record.Calls, 7);
      EXPECT_EQ(users.UserNumbered(3).User->Record.UploadK, 123456);
      EXPECT_EQ(first.Record.Name.Str(), offerSysop ? "THE SYSOP" : "FIRST");
      std::vector<std::string> rest;
      while (!users.AtEnd()) rest.push_back(users.Next().Record.Name.Str());
      // After look-ups in the middle of the walk the remaining steps must still run on to the last
      // record.
      EXPECT_EQ(rest.back(), "PURGED USER");
      users.Close();
    }
  }
}

// Telegard 2.x, one user per field, each field's bytes written at its offset
// apart from the shared description. Every other field is zero and the bytes
// between fields are noise, so a wrong offset or width reads a wrong value.
TEST_F(UserFileWalk, ReadsTheNineTelegard2FieldsAtTheirOffsets) {
  using Get = std::int64_t (*)(const UserRecord&);
  // One row for each count: where its bytes lie, how many there are, the value put there, and a
  // getter that picks the decoded member, so that a single loop can compare all of them for all
  // users.
  struct Field {
    const char* Name;
    std::size_t Offset;
    std::size_t Width;
    std::int32_t Value;
    Get Read;
  } fields[] = {
      {"MINUTES ONLINE", 737, 4, 70000, [](const UserRecord& u) { return u.MinutesOnline; }},
      {"UPLOAD K", 743, 4, 0x12345678, [](const UserRecord& u) { return u.UploadK; }},
      {"DOWNLOAD K", 749, 4, -2, [](const UserRecord& u) { return u.DownloadK; }},
      {"UPLOADS", 755, 2, -32768, [](const UserRecord& u) { return u.Uploads; }},
      {"DOWNLOADS", 757, 2, 32767, [](const UserRecord& u) { return u.Downloads; }},
      {"CALLS", 759, 2, 0x1234, [](const UserRecord& u) { return u.Calls; }},
      {"MESSAGES POSTED", 763, 2, -1, [](const UserRecord& u) { return u.MessagesPosted; }},
      {"PRIVATE MAIL", 765, 2, 0x0102, [](const UserRecord& u) { return u.PrivateMailPosted; }},
  };
  const std::string name36 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // Builds one record of 893 bytes by hand. Given a field, it sets that one and leaves the other
  // counts zero; given nullptr, all counts stay zero.
  const auto record = [&](std::string_view name, const Field* field) {
    std::string bytes(893, '\x5A');
    bytes[0] = static_cast<char>(name.size());
    // The rest of the name's area keeps its noise, so a reader that ignores the length byte
    // returns a name with Z's at its end.
    bytes.replace(1, name.size(), name);
    bytes[366] = 0;  // not deleted
    // All fields are cleared before one is set. Without this the untouched fields would hold the
    // 0x5A noise and could not be expected to read 0.
    for (const Field& each : fields) bytes.replace(each.Offset, each.Width, each.Width, '\0');
    if (field != nullptr) {
      // Made unsigned before the shifts, then written low byte first for the field's width. For
      // UPLOADS, -32768 becomes 0xFFFF8000, of which the two low bytes are written: 00, then 80.
      const auto bits = static_cast<std::uint32_t>(field->Value);
      for (std::size_t index = 0; index < field->Width; ++index) {
        bytes[field->Offset + index] = static_cast<char>(bits >> (8 * index));
      }
    }
    return bytes;
  };
  std::string file = LeadingOf(Telegard2UserFile);
  for (const Field& field : fields) file += record(field.Name, &field);
  file += record(name36, nullptr);  // the name, as long as a 2.x name can be
  // Claims 255 characters where 36 were written and noise follows; the reader must stop at the end
  // of the name's area.
  std::string overlong = record(name36, nullptr);
  overlong[0] = static_cast<char>(255);  // what a damaged length byte may claim
  file += overlong;

  const std::vector<Walked> walked = WalkBytes(file, Telegard2UserFile);
  // Eight users for the eight counts, then the two that test the name, the ninth field.
  ASSERT_EQ(walked.size(), std::size(fields) + 2);
  for (std::size_t user = 0; user < std::size(fields); ++user) {
    EXPECT_EQ(walked[user].Name, fields[user].Name);
    EXPECT_FALSE(walked[user].Deleted) << fields[user].Name;
    for (const Field& field : fields) {
      // Every count is checked for every one of these users, 64 comparisons. The addresses tell
      // whether the field is the user's own; any other must be 0, so a field that overlaps a
      // neighbour is caught as well as a misplaced one.
      EXPECT_EQ(field.Read(walked[user].Record), &field == &fields[user] ? field.Value : 0)
          << field.Name << " of the user with " << fields[user].Name;
    }
  }
  EXPECT_EQ(walked[std::size(fields)].Name, name36);
  EXPECT_EQ(walked[std::size(fields) + 1].Name, name36) << "cut to the 36 characters of the name's area";
}

TEST_F(UserFileWalk, MarksTelegard2UsersDeletedByTheFlagOrByThePurgedName) {
  // Either mark is enough, and both together still mean deleted; without the flag the name has to
  // match exactly, as in the other layout.
  struct Case {
    const char* Name;
    unsigned char Flag;
    bool Deleted;
  } cases[] = {
      {"GONE BUT NAMED", 1, true}, {"FLAG OF ANY VALUE", 0xFF, true}, {"PURGED USER", 0, true},
      {"PURGED USER", 1, true},    {"purged user", 0, false},         {"STILL HERE", 0, false},
  };
  std::string file = LeadingOf(Telegard2UserFile);
  for (const Case& c : cases) {
    std::string record = RecordOf(Telegard2UserFile, c.Name, {.Name = {}, .Utf8Name = {}, .MessagesPosted = 5});
    // Sets the flag's byte directly, over what RecordOf wrote, so that the test does not depend on
    // the description's own idea of where the flag is and can store 0xFF.
    record[366] = static_cast<char>(c.Flag);
    file += record;
  }
  const std::vector<Walked> walked = WalkBytes(file, Telegard2UserFile);
  ASSERT_EQ(walked.size(), std::size(cases));
  for (std::size_t index = 0; index < walked.size(); ++index) {
    EXPECT_EQ(walked[index].Deleted, cases[index].Deleted) << cases[index].Name;
    EXPECT_EQ(walked[index].Name, cases[index].Name) << "the name stays in the record";
    // Being deleted does not blank the counts: the record is decoded in full whichever mark it
    // carries.
    EXPECT_EQ(walked[index].Record.MessagesPosted, 5) << cases[index].Name;
  }
}

TEST_F(UserFileWalk, TheLayoutWithoutAFlagIgnoresTheByteTheFlagHasIn2x) {
  std::string record = Record("ORDINARY");
  record[366] = 1;  // inside the 2089-byte layout's name area, read by nobody
  const std::vector<Walked> walked = WalkBytes(Leading() + record);
  ASSERT_EQ(walked.size(), 1u);
  EXPECT_FALSE(walked[0].Deleted);
}

// The directories and the file exist in mixed and lower case while the path asks in upper case
// with backslashes, as a DOS path may be written, so each part below the temporary directory has
// to be matched by its own search.
TEST_F(UserFileWalk, FindsThePathCaseBlindWithBackslashes) {
  dir_.MakeDirectory("Telegard/Data");
  dir_.Write("Telegard/Data/user.lst", Leading() + Record("FOUND"));
  const std::vector<Walked> walked = Walk(dir_.Path() + "\\TELEGARD\\DATA\\USER.LST");
  ASSERT_EQ(walked.size(), 1u);
  EXPECT_EQ(walked[0].Name, "FOUND");
}

// With mode 0444 an open that asked for writing would be refused to an ordinary user.
TEST_F(UserFileWalk, NeedsNoWriteAccess) {
  dir_.Write("USER.LST", Leading() + Record("READER"));
  ASSERT_EQ(chmod(dir_.File("USER.LST").c_str(), 0444), 0);
  EXPECT_EQ(Walk(dir_.File("USER.LST")).size(), 1u);
}

// The failures are reported by the return value and do not end the process, and one reader can go
// on to try the next path after each of them.
TEST_F(UserFileWalk, ReportsAFileItCannotOpen) {
  // A directory needs a case of its own: POSIX lets a directory be opened for reading, so a
  // successful open call does not prove that there is a file to read.
  dir_.MakeDirectory("A DIRECTORY");
  UserFileReader users;
  EXPECT_FALSE(users.Open(""));
  EXPECT_FALSE(users.Open(dir_.File("MISSING.LST")));
  EXPECT_FALSE(users.Open(dir_.File("NOWHERE/USER.LST")));
  EXPECT_FALSE(users.Open(dir_.File("A DIRECTORY")));
  if (geteuid() != 0) {  // root reads whatever the mode says
    dir_.Write("LOCKED.LST", Leading());
    ASSERT_EQ(chmod(dir_.File("LOCKED.LST").c_str(), 0), 0);
    EXPECT_FALSE(users.Open(dir_.File("LOCKED.LST")));
  }
}

// The BBS rewrites the file under the walk: the walk made again still
// offers the sysop when asked, in both Telegard layouts.
TEST_F(UserFileWalk, KeepsOfferingTheSysopWhenTheWalkBeginsAgain) {
  for (const UserFileFormat* format : {&TelegardUserFile, &Telegard2UserFile}) {
    SCOPED_TRACE(format->SettingName);
    dir_.Write("USER.LST", LeadingOf(*format) + RecordOf(*format, "FIRST"));
    UserFileReader users(*format);
    ASSERT_TRUE(users.Open(dir_.File("USER.LST"), true));
    // One list of names for each of the two walks, filled by the same reader without a second
    // Open.
    std::vector<std::string> walks[2];
    for (std::vector<std::string>& names : walks) {
      while (!users.AtEnd()) names.push_back(users.Next().Record.Name.Str());
      // Between the two walks only: the file grows by one record after the first walk has reached
      // its end, and BeganAgain must return true and put the reader back at the start.
      if (&names == &walks[0]) {
        dir_.Write("USER.LST", LeadingOf(*format) + RecordOf(*format, "FIRST") + RecordOf(*format, "SECOND"));
        ASSERT_TRUE(users.BeganAgain());
      }
    }
    users.Close();
    EXPECT_EQ(walks[0], (std::vector<std::string>{"THE SYSOP", "FIRST"}));
    // SECOND shows that the new contents are read, THE SYSOP that the choice made at Open outlives
    // the restart.
    EXPECT_EQ(walks[1], (std::vector<std::string>{"THE SYSOP", "FIRST", "SECOND"}));
  }
}

// Runs a second generator with the same options and format and takes one user from it for each one
// walked, so both must keep the same order. The caller has to pass exactly the options the file
// was written with, or the two sequences part.
void ExpectWhatTheGeneratorWrote(const std::vector<Walked>& walked, const UserListOptions& options,
                                 const UserFileFormat& format) {
  ASSERT_EQ(walked.size(), 1000u);
  UserListGenerator generator(options, format);
  // The characters that survive the trip: one less than the size of the name's field, and at most
  // 36. A field of 31 bytes would keep 30, one of 37 or more keeps 36.
  const std::size_t nameKept = std::min<std::size_t>(36, format.Name.Size - 1u);
  // The count includes the leading records, which the walk leaves out but the file holds;
  // GeneratedSince is given the total.
  const auto records = static_cast<std::int64_t>(walked.size() + format.LeadingRecords);
  for (const Walked& user : walked) {
    const GeneratedUser expected = generator.NextUser();
    // An ASSERT, so that a walk out of step with the generator stops at the first wrong name
    // instead of reporting every user after it.
    ASSERT_EQ(user.Name, expected.Name.View().substr(0, nameKept)) << user.Number;
    EXPECT_EQ(user.Deleted, expected.FlaggedDeleted || expected.Name == "PURGED USER") << user.Number;
    // Turns the user's number back into the place of the record in the file, counted from 0: where
    // the first record bears number 1, user 5 is in record 4.
    const std::int64_t record = user.Number - format.FirstRecordNumber;
    EXPECT_EQ(user.Since, GeneratedSince(format, record, records)) << user.Number;
    const UserRecord& got = user.Record;
    const UserRecord& want = expected.Counts;
    EXPECT_TRUE(got.MessagesPosted == want.MessagesPosted && got.PrivateMailPosted == want.PrivateMailPosted &&
                got.Uploads == want.Uploads && got.Downloads == want.Downloads && got.UploadK == want.UploadK &&
                got.DownloadK == want.DownloadK && got.MinutesOnline == want.MinutesOnline && got.Calls == want.Calls)
        << "user " << user.Number;
  }
}

// Many blocks, every kind of user, in every layout: the walk gives back what
// the generator wrote, user by user.
TEST_F(UserFileWalk, GivesBackWhatTheGeneratorWrote) {
  for (const char* name : {"2089", "tg2", "mystic-1.10", "mystic-1.12", "wwiv"}) {
    const UserFileFormat& format = *UserFileFormatNamed(name);
    SCOPED_TRACE(format.SettingName);
    // 100000 per million is about one user in ten, some 100 of the 1000. Purged names and deleted
    // flags are asked for only where the layout has the means to mark them; elsewhere the rate is
    // 0.
    const UserListOptions options{.Seed = 7,
                                  .Users = 1000,
                                  .PurgedPerMillion = format.Deleted.Bytes.empty() ? 0u : 100000u,
                                  .DeletedPerMillion = format.Unranked.Bits != 0 ? 100000u : 0u,
                                  .LongNamesPerMillion = 100000,
                                  .ExtremesPerMillion = 100000};
    ASSERT_TRUE(WriteUserList(dir_.File("USER.LST"), options, format));
    ExpectWhatTheGeneratorWrote(Walk(dir_.File("USER.LST"), format), options, format);
  }
}

// A record cut short is a fault of the program: it needs a real process.
TEST(UserFileFault, AFileNotMadeOfWholeRecordsEndsWithFault100) {
  const UserFileFormat& tg2 = Telegard2UserFile;
  // LastUserShown is the last whole user that must be printed before the fault, or nullptr when
  // the fault comes before any user. A single record belongs to the latter: it is whole, but the
  // layout needs two leading ones. The 2.x file read as 2089-byte records has 3 * 893 = 2679
  // bytes, one record and 590 bytes over, yet must be refused for its kind and not as cut short.
  struct Case {
    const char* What;
    const char* Setting;  // of VALDREK_USERFILE
    std::string Bytes;
    const char* LastUserShown;
    const char* Told = " is cut short: ";  // after the file's path
  } cases[] = {
      {"a cut-off last record", "", Leading() + Record("ONE") + Record("TWO") + Record("CUT").substr(0, 1000),
       "2 TWO\n"},
      {"one byte too many", "", Leading() + Record("ONE") + "x", "1 ONE\n"},
      {"a single record", "", Record("NEW USER TEMPLATE"), nullptr},
      {"an empty file", "", "", nullptr},
      {"a cut-off last 2.x record", "tg2",
       LeadingOf(tg2) + RecordOf(tg2, "ONE") + RecordOf(tg2, "TWO") + RecordOf(tg2, "CUT").substr(0, 800), "2 TWO\n"},
      {"a 2.x file without the setting", "", LeadingOf(tg2) + RecordOf(tg2, "ONE"), nullptr,
       " is not a Telegard USER.LST of 2089-byte records: it looks like a Telegard user base: name its kind, "
       "--userbase tg2:"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("USER.LST", c.Bytes);
    const ProcessResult result =
        RunProbe({"walk", dir.File("USER.LST")}, dir.Path(), {{"VALDREK_USERFILE", c.Setting}});
    EXPECT_EQ(result.ExitCode, 100) << c.What << "\n" << result.Out << result.Err;
    EXPECT_NE(dir.Read("PROG_ERR.LOG")
                  .find("Exitcode = 100\r\n"
                        "I/O ERROR      :Disk read error, read past eof on Typed File\r\n"),
              std::string::npos)
        << c.What;
    // The same text is looked for in the log and, where no user is shown, at the start of the
    // output.
    const std::string told = "the user file " + dir.File("USER.LST") + c.Told;
    EXPECT_NE(dir.Read("PROG_ERR.LOG").find("  Offset:  "), std::string::npos);
    EXPECT_NE(dir.Read("PROG_ERR.LOG").find("\r\n" + told), std::string::npos) << c.What << ": the log names the file";
    if (c.LastUserShown != nullptr) {
      EXPECT_NE(result.Out.find(c.LastUserShown), std::string::npos) << c.What << "\n" << result.Out;
    } else {
      // Searching backwards from position 0 can match only at the very start, so this holds only
      // if nothing was printed ahead of the message.
      EXPECT_EQ(result.Out.rfind("valdrek: " + told, 0), 0u) << "no user before the line: " << c.What << "\n"
                                                             << result.Out;
    }
  }
}

// The BBS may purge users while the door reads: a file cut ahead of the
// walk, inside a record or at a record's end, ends the walk after the last
// whole user; one cut behind the walk ends it cleanly after what was
// already read; never a crash. The source begins again each time, from the
// file as the cut left it.
TEST(UserFileFault, AFileCutWhileItIsWalkedEndsTheWalkAndTellsOfTheChange) {
  // The size of a file with that many ordinary users, the two leading records included: 500 users
  // make 502 * 2089 = 1048678 bytes. The probe's output counts the users from 1 as they are handed
  // out, so the last one in such a file is shown as 500, although its record number is 501.
  const auto bytesOf = [](long users) { return (users + 2) * static_cast<long>(RecordSize); };
  struct Case {
    const char* What;
    long Size;
    long LastUser;  // 0: whichever the walk had read before the cut
  } cases[] = {
      {"inside a record ahead", bytesOf(500) + 1000, 500},
      {"at a record's end ahead", bytesOf(500), 500},
      {"behind the walk", bytesOf(5), 0},
  };
  for (const Case& c : cases) {
    TempDir dir;
    // No purged users are generated.
    const UserListOptions options{.Seed = 9, .Users = 1000, .PurgedPerMillion = 0};
    ASSERT_TRUE(WriteUserList(dir.File("USER.LST"), options));
    // The last two arguments are a user count and the size of the cut file. For the cut behind the
    // walk, 5 users end well before user 10, which the output must still show.
    const ProcessResult result = RunProbe({"walk", dir.File("USER.LST"), "10", std::to_string(c.Size)}, dir.Path());
    EXPECT_EQ(result.ExitCode, 0) << c.What << "\n" << result.Err;
    const std::string& out = result.Out;
    EXPECT_NE(out.find("\n10 "), std::string::npos) << c.What;
    if (c.LastUser > 0) {
      // The newline before the number and the space after it keep 500 from being found inside a
      // longer number.
      EXPECT_NE(out.find('\n' + std::to_string(c.LastUser) + " "), std::string::npos) << c.What;
      EXPECT_EQ(out.find('\n' + std::to_string(c.LastUser + 1) + " "), std::string::npos) << c.What;
    }
    // Nothing may be printed between the two lines: the probe reports the new beginning and ends
    // without listing the users a second time.
    EXPECT_NE(out.find("\nbegan again\nNormal termination"), std::string::npos) << c.What;
    // A file that changes during the walk is no fault, so no error log may be left, unlike the
    // files that were cut before the walk began.
    EXPECT_FALSE(dir.Has("PROG_ERR.LOG")) << c.What;
  }
}

// The layout VALDREK_USERFILE names, the way the door reads the setting.
TEST(UserFileFault, AWholeFileEndsNormallyInTheLayoutTheSettingNames) {
  const UserFileFormat& tg2 = Telegard2UserFile;
  // Both files are declared before the table, whose rows hold references to them and not copies.
  const std::string file2089 = Leading() + Record("ONE");
  const std::string file2x = LeadingOf(tg2) + RecordOf(tg2, "ONE") + RecordOf(tg2, "GONE", {}, true);
  // An empty setting means the same as 2089, and the name of a layout is taken in either case.
  struct Case {
    const char* Setting;
    const std::string& Bytes;
    std::string Out;
  } cases[] = {
      {"", file2089, "1 ONE\nNormal termination\n"},
      {"2089", file2089, "1 ONE\nNormal termination\n"},
      {"tg2", file2x, "1 ONE\n2 GONE (deleted)\nNormal termination\n"},
      {"TG2", file2x, "1 ONE\n2 GONE (deleted)\nNormal termination\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("USER.LST", c.Bytes);
    // The file is written as USER.LST and asked for as user.lst, so the search without regard to
    // case is used in this process too.
    const ProcessResult result =
        RunProbe({"walk", dir.File("user.lst")}, dir.Path(), {{"VALDREK_USERFILE", c.Setting}});
    EXPECT_EQ(result.ExitCode, 0) << "[" << c.Setting << "]";
    // The whole output is compared, so a stray line, a missing deleted mark or a leading record
    // shown as a user fails the case.
    EXPECT_EQ(result.Out, c.Out) << "[" << c.Setting << "]";
    EXPECT_FALSE(dir.Has("PROG_ERR.LOG")) << "[" << c.Setting << "]";
  }
}

}  // namespace
