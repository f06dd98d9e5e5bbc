#include "platform/private_new_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "platform/files.h"
#include "tests/support/temp_dir.h"

namespace {

std::set<std::string> Names(const std::string& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) names.insert(entry.path().filename());
  return names;
}

// What is left in the folder, and in the final file, when the new file is put
// in place after its name was free, taken, or never tried.
TEST(PrivateNewFile, PutInPlaceOnlyWhereTheNameIsFreeAndNothingOfItsOwnLeft) {
  struct Case {
    const char* name;
    bool taken;                                    // another file has the name first
    std::optional<PrivateNewFile::Placed> placed;  // none: given up before
    std::set<std::string> left;
    std::string final;  // the final file's bytes
  };
  const Case cases[] = {
      {"free", false, PrivateNewFile::Placed::Done, {"file"}, "new"},
      {"taken", true, PrivateNewFile::Placed::Taken, {"file"}, "other"},
      {"given up", false, std::nullopt, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir directory;
    const std::string final = directory.File("file");
    {
      PrivateNewFile file(final, {"-wal"});
      ASSERT_TRUE(file.Create());
      EXPECT_EQ(FolderOf(file.Path()), directory.Path());
      // A name that is the process's own, and a companion beside it.
      EXPECT_NE(file.Path().find(std::to_string(getpid())), std::string::npos);
      directory.Write(std::filesystem::path(file.Path()).filename().string() + "-wal", "log");
      directory.Write(std::filesystem::path(file.Path()).filename().string(), "new");
      ASSERT_TRUE(file.Sync());
      if (c.taken) directory.Write("file", "other");
      if (c.placed) {
        EXPECT_EQ(file.PutInPlace(), *c.placed);
      }
    }
    EXPECT_EQ(Names(directory.Path()), c.left);
    EXPECT_EQ(directory.Read("file"), c.final);
  }
}

// A name a killed run left is passed over.
TEST(PrivateNewFile, ANameLeftBehindIsPassedOver) {
  TempDir directory;
  const std::string final = directory.File("file");
  const std::string stale = "file.new-" + std::to_string(getpid()) + "-0";
  directory.Write(stale, "stale");
  {
    PrivateNewFile file(final, {});
    ASSERT_TRUE(file.Create());
    EXPECT_NE(file.Path(), directory.File(stale));
  }
  EXPECT_EQ(Names(directory.Path()), std::set<std::string>{stale});
  EXPECT_EQ(directory.Read(stale), "stale");
}

}  // namespace
