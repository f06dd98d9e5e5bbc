/*
 * Checks that the kind of a user base can be told from the size and the first bytes of its file.
 * ReadFileHead takes both from an open descriptor into a FileHead, and the later checks need only
 * that. LooksLike holds the head against one kind, KindItLooksLike finds the kind it fits when
 * another was named, and LikelyKindHint words that as advice to the user. The bases come from the
 * writers in tools, made anew in a temporary directory.
 */
#include "userbase/user_base_signature.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <string>

#include "tests/support/temp_dir.h"
#include "tools/enigma_user_base_writer.h"
#include "tools/synchronet_user_list.h"
#include "tools/user_list_generator.h"
#include "userbase/mystic_format.h"
#include "userbase/telegard_format.h"
#include "userbase/wwiv_format.h"

namespace {

// EXPECT and not ASSERT, which cannot be used in a function that returns a value. A failed read is
// recorded, and the test goes on with an empty head.
FileHead HeadOf(const std::string& path) {
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_GE(descriptor, 0) << path;
  const std::optional<FileHead> head = ReadFileHead(descriptor);
  close(descriptor);
  EXPECT_TRUE(head.has_value()) << path;
  return head.value_or(FileHead{});
}

// The loops below try just these kinds, so one left out here would go untested without any
// failure.
constexpr std::array<UserBaseKind, 6> Kinds{UserBaseKind::Telegard, UserBaseKind::Telegard2, UserBaseKind::Synchronet,
                                            UserBaseKind::Mystic,   UserBaseKind::Wwiv,      UserBaseKind::Enigma};

// 100000 per million is one user in ten, about 4 of 40. A rate is zero where the format has no
// bytes or bits to mark such a user with. The fixed seed asks for the same users in each run.
UserListOptions Few(std::int64_t users, const UserFileFormat& format) {
  return {.Seed = 3,
          .Users = users,
          .PurgedPerMillion = format.Deleted.Bytes.empty() ? 0u : 100000u,
          .DeletedPerMillion = format.Unranked.Bits != 0 ? 100000u : 0u};
}

// Each package's base as its writer makes it, at sizes that fit another
// layout's records too (a Mystic file of two records is three of WWIV's):
// the file fits its own kind's signature alone, and the hint names it.
TEST(UserBaseSignature, EveryKindsBaseFitsItsOwnSignatureAlone) {
  TempDir dir;
  struct Case {
    const char* What;
    UserBaseKind Kind;
    std::string Path;
  };
  // Writes the file and returns its path, so that filling the table below also makes the bases.
  // Each needs a name of its own, or a later one would overwrite an earlier one before the loop
  // reads it.
  const auto records = [&](const char* name, const UserFileFormat& format, std::int64_t users) {
    EXPECT_TRUE(WriteUserList(dir.File(name), Few(users, format), format)) << name;
    return dir.File(name);
  };
  const auto synchronet = [&](const char* name, SynchronetLayout layout) {
    EXPECT_TRUE(WriteSynchronetUserList(dir.File(name), {.Seed = 3, .Users = 20, .PurgedPerMillion = 0}, layout))
        << name;
    return dir.File(name);
  };
  WriteEnigmaUserBase(dir.File("user.sqlite3"), {.Users = {.Seed = 3, .Users = 20}});
  // The user count leaves out the records a base begins with: one user makes two records for
  // Mystic but three for WWIV.
  const Case cases[] = {
      {"a 2089-byte USER.LST", UserBaseKind::Telegard, records("2089.lst", TelegardUserFile, 40)},
      {"a Telegard 2.x USER.LST", UserBaseKind::Telegard2, records("tg2.lst", Telegard2UserFile, 40)},
      {"a Synchronet user.tab", UserBaseKind::Synchronet, synchronet("user.tab", SynchronetLayout::UserTab)},
      {"a Synchronet user.dat", UserBaseKind::Synchronet, synchronet("user.dat", SynchronetLayout::UserDat)},
      {"a Mystic 1.10 users.dat of two records", UserBaseKind::Mystic, records("110.dat", Mystic110UserFile, 1)},
      {"a Mystic 1.12 users.dat of two records", UserBaseKind::Mystic, records("112.dat", Mystic112UserFile, 1)},
      {"a Mystic 1.12 users.dat of many", UserBaseKind::Mystic, records("many.dat", Mystic112UserFile, 99)},
      {"a WWIV user.lst of three records", UserBaseKind::Wwiv, records("wwiv3.lst", WwivUserFile, 1)},
      {"a WWIV user.lst of many", UserBaseKind::Wwiv, records("wwiv.lst", WwivUserFile, 40)},
      {"an ENiGMA user.sqlite3", UserBaseKind::Enigma, dir.File("user.sqlite3")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const FileHead head = HeadOf(c.Path);
    for (const UserBaseKind kind : Kinds) {
      // Tried against every kind, so a signature that is too loose fails here as well as one that
      // is too strict.
      EXPECT_EQ(LooksLike(kind, head), kind == c.Kind) << SettingNameOf(kind);
      // The hint is for a base named as the wrong kind, so the right one has none to check.
      if (kind == c.Kind) continue;
      EXPECT_EQ(KindItLooksLike(head, kind), c.Kind) << "named as " << SettingNameOf(kind);
      // The hint begins with a colon because it is added to the end of an error line. For a WWIV
      // base it ends in "--userbase wwiv:PATH".
      EXPECT_EQ(LikelyKindHint(head, kind, "PATH"),
                ": it looks like " + std::string(c.Kind == UserBaseKind::Enigma ? "an " : "a ") +
                    std::string(PackageNameOf(c.Kind)) + " user base: name its kind, --userbase " +
                    std::string(SettingNameOf(c.Kind)) + ":PATH");
    }
  }
}

// What no kind writes is named as none of them: no hint is better than a wrong one.
TEST(UserBaseSignature, AFileOfNoKindLooksLikeNone) {
  // The cut header has 13 of the 16 bytes that open an SQLite file, so a matching beginning alone
  // must not pass for ENiGMA.
  struct Case {
    const char* What;
    std::string Bytes;
  } cases[] = {
      {"an empty file", ""},
      {"text", "hello\n"},
      {"bytes of 0x7F, a whole number of every layout's records", std::string(2089 * 893 * 3, '\x7F')},
      {"an SQLite header alone, cut", std::string("SQLite format", 13)},
  };
  TempDir dir;
  for (const Case& c : cases) {
    dir.Write("file", c.Bytes);
    const FileHead head = HeadOf(dir.File("file"));
    for (const UserBaseKind kind : Kinds) {
      EXPECT_FALSE(LooksLike(kind, head)) << c.What << " as " << SettingNameOf(kind);
      EXPECT_EQ(LikelyKindHint(head, kind, "PATH"), "") << c.What;
    }
  }
}

// The size read is the file's, the bytes only its head.
TEST(UserBaseSignature, ReadsTheHeadOfALargeFileAndItsWholeSize) {
  TempDir dir;
  // Longer than one head, so a size taken from the bytes read, and not from the file, would come
  // out too small.
  dir.Write("big", std::string(3 * HeadSize + 5, 'x'));
  const FileHead head = HeadOf(dir.File("big"));
  EXPECT_EQ(head.Size, 3 * HeadSize + 5);
  EXPECT_EQ(head.Bytes.size(), HeadSize);
}

}  // namespace
