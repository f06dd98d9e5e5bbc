// A user base the BBS changes while the door walks it: grown, cut, a record
// rewritten, the file replaced. The walk is made again and gives the users
// of the file after the change, or ends with a clear line; never a mix,
// never a user twice, never a crash.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tools/user_list_generator.h"
#include "userbase/mystic_format.h"
#include "userbase/user_bases.h"
#include "userbase/wwiv_format.h"

namespace {

constexpr long ReadBeforeTheChange = 10;  // the first block is read by then: the change lands behind or ahead
// The cases count on this size: records 500 and 600 must exist ahead of the walk, and records 3
// and 5 lie behind the 10 users read when the change comes.
constexpr std::int64_t Users = 1000;

// Setting is both the probe's KIND argument and the test's name. Format is only a reference, so
// the object it names must outlive the test parameters.
struct Kind {
  UserBaseKind Base;
  const char* Setting;
  const UserFileFormat& Format;
};

// What a walk hands out, as the probe prints it.
std::string Listing(const std::string& path, UserBaseKind kind) {
  const std::unique_ptr<UserSource> users = OpenUserBase({kind, path});
  std::ostringstream out;
  while (!users->AtEnd()) {
    const UserEntry& user = users->Next();
    // These lines are compared as text with the probe's, so they must match its "%d %s %lld%s\n"
    // byte for byte, including the " -" for a user not ranked.
    out << user.UserNumber << ' ' << user.Record.Name.Str() << ' ' << user.Record.MessagesPosted
        << (user.Ranked ? "" : " -") << '\n';
  }
  if (users != nullptr) users->Close();
  return out.str();
}

// The users of the probe's last walk: every line before its last words.
std::string UsersPrinted(const std::string& out) {
  std::istringstream lines(out);
  std::string printed;
  // What an abandoned walk printed is dropped: "1 A 5", "began again", "1 A 6" leaves only "1 A
  // 6". A user's line starts with a number, so a name that looks like the report does not end the
  // loop.
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("valdrek: ") || line.starts_with("Date : ") || line == "Normal termination") break;
    printed = line == "began again" ? "" : printed + line + '\n';
  }
  return printed;
}

// Makes the file only to take its bytes, and removes it again. The generator is asked for no
// purged users and for 50000 deleted in a million, which is 5 percent.
std::string Generated(const TempDir& dir, const UserFileFormat& format, std::uint64_t seed, std::int64_t users) {
  const std::string path = dir.File("generated");
  EXPECT_TRUE(
      WriteUserList(path, {.Seed = seed, .Users = users, .PurgedPerMillion = 0, .DeletedPerMillion = 50000}, format));
  const std::string bytes = dir.Read("generated");
  std::filesystem::remove(path);
  return bytes;
}

// There is no outcome for the file before the change: a walk that still gives the old users fails
// its case.
enum class Outcome { After, Error };

class ChangingBase : public ::testing::TestWithParam<Kind> {};

// For each case this process lists the changed and the unchanged file itself, then lets the probe
// walk the unchanged one and change it on the way. The probe's last walk must equal the first
// listing, or the probe must end with the expected error.
TEST_P(ChangingBase, GivesTheFileBeforeOrAfterTheChangeOrAClearError) {
  const Kind& kind = GetParam();
  const std::size_t size = kind.Format.RecordSize;
  TempDir dir;
  dir.MakeDirectory("bbs/data");
  const std::string path = dir.File("bbs/data/base");
  if (kind.Base == UserBaseKind::Mystic) {
    ASSERT_TRUE(WriteMysticDat(dir.File("bbs"), kind.Format, dir.File("bbs/data"), Users));
  }
  const std::string before = Generated(dir, kind.Format, 5, Users);
  const std::string more = Generated(dir, kind.Format, 6, Users + 100);
  std::string rewrittenAhead = before;
  // Record 600 trades places with the same record of the other file, so the size and all other
  // records stay as they were. The probe works out the offset from its own record sizes, 1024 or
  // 1536, which must agree with the format's; at 1024 the record starts at byte 614400.
  rewrittenAhead.replace(600 * size, size, more, 600 * size, size);
  std::string rewrittenBehind = before;
  rewrittenBehind.replace(3 * size, size, more, 3 * size, size);
  // After holds the whole file as the change leaves it, and the probe takes from it the part that
  // How needs. Record matters to "rewrite" alone.
  struct Case {
    const char* What;
    const char* How;
    std::string After;
    long Record;
    Outcome Expected;
    const char* Told;  // what the line says, for an error
  } cases[] = {
      {"grown by 100 users", "append", before + more.substr(before.size()), 0, Outcome::After, nullptr},
      {"cut to 500 records ahead of the walk", "truncate", before.substr(0, 500 * size), 0, Outcome::After, nullptr},
      {"cut to 5 records behind the walk", "truncate", before.substr(0, 5 * size), 0, Outcome::After, nullptr},
      {"cut inside record 500, ahead", "truncate", before.substr(0, 500 * size + 100), 0, Outcome::Error,
       "-byte records: not a"},
      {"cut inside record 5, behind", "truncate", before.substr(0, 5 * size + 100), 0, Outcome::Error,
       "-byte records: not a"},
      {"record 600 rewritten, ahead", "rewrite", rewrittenAhead, 600, Outcome::After, nullptr},
      {"record 3 rewritten, behind", "rewrite", rewrittenBehind, 3, Outcome::After, nullptr},
      {"replaced by rename", "rename", Generated(dir, kind.Format, 7, 700), 0, Outcome::After, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // A file that is no base of its kind would end this process.
    dir.Write("bbs/data/base", c.After);
    const std::string after = c.Expected == Outcome::Error ? "" : Listing(path, kind.Base);
    // The old bytes go back before the probe starts, since the walk has to begin on the unchanged
    // base.
    dir.Write("bbs/data/base", before);
    const std::string unchanged = Listing(path, kind.Base);
    // Written anew for each case, because "rename" moves this file away.
    dir.Write("after", c.After);
    ProcessOptions options;
    // The error log is looked for in this directory further down, so the probe has to run here.
    options.WorkingDirectory = dir.Path();
    options.Environment = {{"mysticbbs", ""}};
    const ProcessResult result =
        RunProcess({TestProgramDirectory() + "/changing_base_probe", kind.Setting, path,
                    std::to_string(ReadBeforeTheChange), c.How, dir.File("after"), std::to_string(c.Record)},
                   options);
    const std::string walked = UsersPrinted(result.Out);
    switch (c.Expected) {
      case Outcome::After:
        EXPECT_EQ(result.ExitCode, 0) << result.Out;
        // Compared as a bool, so that a failure does not print two listings of hundreds of lines.
        EXPECT_TRUE(walked == after) << "not the file after the change";
        // Without this a change that altered no user would pass, as both listings would be equal.
        EXPECT_FALSE(walked == unchanged) << "the change made no difference";
        break;
      case Outcome::Error:
        EXPECT_EQ(result.ExitCode, 100) << result.Out;
        // The newline in front requires the message to start a line of its own, after earlier
        // output.
        EXPECT_NE(result.Out.find("\nvaldrek: the " + std::string(kind.Format.Package) + " user base " + path),
                  std::string::npos)
            << result.Out;
        EXPECT_NE(result.Out.find(c.Told), std::string::npos) << result.Out;
        EXPECT_NE(dir.Read("PROG_ERR.LOG").find("Exitcode = 100\r\n"), std::string::npos);
        // A log left here could satisfy the next error case even if its probe wrote none.
        std::filesystem::remove(dir.File("PROG_ERR.LOG"));
        break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ChangingBase,
                         ::testing::Values(Kind{UserBaseKind::Mystic, "mystic", Mystic112UserFile},
                                           Kind{UserBaseKind::Wwiv, "wwiv", WwivUserFile}),
                         [](const ::testing::TestParamInfo<Kind>& each) { return std::string(each.param.Setting); });

}  // namespace
