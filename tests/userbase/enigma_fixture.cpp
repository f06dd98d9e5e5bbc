/*
 * Builds ENiGMA user databases through SQLite, walks them with the door's reader in this process
 * or in a probe, and turns probe output and directory contents into values that tests can compare.
 * WriteEnigmaBase does its work through a BbsConnection, whose closing also settles whether a
 * write-ahead log stays behind. The expectations in these helpers count against the test that
 * calls them, but do not stop it.
 */
#include "tests/userbase/enigma_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/cp437.h"
#include "tools/enigma_user_base_writer.h"
#include "userbase/enigma_source.h"

BbsConnection::BbsConnection(const std::string& path) {
  EXPECT_EQ(sqlite3_open_v2(path.c_str(), &connection_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK)
      << path;
}

// Closing the last connection in WAL mode checkpoints the log and removes it, unless
// KeepLogOnClose was called. SQLite refuses to close while statements are open, which is why Add
// finalizes its own.
BbsConnection::~BbsConnection() { sqlite3_close(connection_); }

void BbsConnection::Execute(const std::string& sql) {
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(connection_, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "") << "\n"
                                                                                         << sql;
  // The message stays null on success, and sqlite3_free accepts null.
  sqlite3_free(error);
}

// Opens no transaction itself: inside a BEGIN the row waits for the COMMIT, and outside one each
// insert commits on its own.
void BbsConnection::Add(const EnigmaRow& row) {
  sqlite3_stmt* user = nullptr;
  sqlite3_stmt* property = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(connection_, "INSERT INTO user (id, user_name) VALUES (?, ?)", -1, &user, nullptr),
            SQLITE_OK);
  ASSERT_EQ(
      sqlite3_prepare_v2(connection_, "REPLACE INTO user_property (user_id, prop_name, prop_value) VALUES (?, ?, ?)",
                         -1, &property, nullptr),
      SQLITE_OK);
  sqlite3_bind_int64(user, 1, row.Id);
  sqlite3_bind_text(user, 2, row.Name.data(), static_cast<int>(row.Name.size()), SQLITE_TRANSIENT);
  EXPECT_EQ(sqlite3_step(user), SQLITE_DONE) << sqlite3_errmsg(connection_);
  for (const auto& [name, value] : row.Values) {
    sqlite3_bind_int64(property, 1, row.Id);
    sqlite3_bind_text(property, 2, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(property, 3, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(property), SQLITE_DONE) << sqlite3_errmsg(connection_);
    // A statement that has been stepped must be reset before new values can be bound for the next
    // property.
    sqlite3_reset(property);
  }
  sqlite3_finalize(user);
  sqlite3_finalize(property);
}

// The setting belongs to this connection and not to the file, so it must be made before the
// connection closes.
void BbsConnection::KeepLogOnClose() { sqlite3_db_config(connection_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr); }

void WriteEnigmaBase(const std::string& path, const std::vector<EnigmaRow>& rows, Journal journal) {
  BbsConnection bbs(path);
  // The journal mode comes before BEGIN, as SQLite cannot switch into or out of WAL inside a
  // transaction.
  bbs.Execute(journal == Journal::Wal ? "PRAGMA journal_mode = WAL" : "PRAGMA journal_mode = DELETE");
  bbs.Execute(EnigmaUserSchema);
  bbs.Execute("BEGIN");
  for (const EnigmaRow& row : rows) bbs.Add(row);
  bbs.Execute("COMMIT");
}

std::vector<WalkedUser> WalkEnigmaBase(const std::string& path) {
  EnigmaUserBase users;
  EXPECT_TRUE(users.Open(path)) << path;
  std::vector<WalkedUser> walked;
  while (!users.AtEnd()) {
    const UserEntry& entry = users.Next();
    const UserRecord& user = entry.Record;
    // The values fill WalkedUser by position. Most are 64-bit counts, so two in the wrong order
    // would still compile.
    walked.push_back({entry.UserNumber, entry.Ranked, entry.Since, user.Utf8Name.Str(), user.Name.Str(),
                      user.MessagesPosted, user.PrivateMailPosted, user.Calls, user.MinutesOnline, user.Uploads,
                      user.Downloads, user.UploadK, user.DownloadK});
  }
  // A read made again would leave the users of both reads in the list.
  EXPECT_FALSE(users.BeganAgain());
  users.Close();
  return walked;
}

std::vector<std::string> AsNobody() {
  if (geteuid() != 0) return {};
  return {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
}

// Tries the prefix on a harmless command, so a missing setpriv or a refused change of user gives
// false.
bool CanRunAsNobody() {
  if (geteuid() != 0) return true;
  std::vector<std::string> words = AsNobody();
  words.push_back("/bin/true");
  return RunProcess(words, {}).ExitCode == 0;
}

ProcessResult RunEnigmaProbe(const std::vector<std::string>& arguments, const std::string& directory, bool asNobody) {
  std::vector<std::string> argv = asNobody ? AsNobody() : std::vector<std::string>{};
  argv.push_back(USER_BASE_PROBE_PATH);
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  ProcessOptions options;
  options.WorkingDirectory = directory;
  // These options let the probe install its own handler for SIGSEGV and leave SIGABRT to it when
  // built with AddressSanitizer.
  options.Environment = {{"ASAN_OPTIONS", "detect_leaks=0:allow_user_segv_handler=1:handle_abort=0"},
                         {"VALDREK_USERFILE", "enigma"}};
  options.Timeout = std::chrono::milliseconds(30000);
  return RunProcess(argv, options);
}

std::vector<std::string> UsersOf(const std::string& out) {
  std::vector<std::string> users;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line == "began again") users.clear();
    // A user's line starts with the number, which may be negative; the report and other messages
    // start otherwise and are dropped.
    if (!line.empty() && ((line[0] >= '0' && line[0] <= '9') || line[0] == '-')) users.push_back(line);
  }
  return users;
}

std::map<std::string, std::string> FilesIn(const std::string& directory) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::uint64_t hash = 0xCBF29CE484222325u;  // FNV-1a
    // The cast keeps bytes from 0x80 up from being sign-extended into the upper bits of the hash.
    // The product wraps at 64 bits, as FNV-1a intends. An empty file gives "0 bytes,
    // cbf29ce484222325".
    for (const char byte : bytes) hash = (hash ^ static_cast<unsigned char>(byte)) * 0x100000001B3u;
    std::ostringstream summary;
    summary << bytes.size() << " bytes, " << std::hex << hash;
    // Keyed by name, so two results compare equal whatever order the directory was read in.
    files[entry.path().filename().string()] = summary.str();
  }
  return files;
}
