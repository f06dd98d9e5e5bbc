#pragma once

// ENiGMA user databases for the tests, written here with SQLite in the
// schema ENiGMA's core/database.js creates (EnigmaUserSchema) and with the
// property names of core/user_property.js, apart from the reader's own
// queries and names, so that a wrong name in the reader shows; and the
// door's walk of them, in this process or in a probe process of its own.

#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/process.h"

using Properties = std::vector<std::pair<std::string, std::string>>;

struct EnigmaRow {
  std::int64_t Id = 0;
  std::string Name;  // bytes as user_name holds them
  Properties Values;
};

// The sysop, user 1, ahead of everyone in every count.
inline EnigmaRow EnigmaRoot() {
  return {1,
          "sysop",
          {{"account_status", "2"},
           {"post_count", "999999"},
           {"mail_sent_count", "999999"},
           {"login_count", "999999"},
           {"minutes_online_total_count", "999999"},
           {"ul_total_count", "999999"},
           {"dl_total_count", "999999"},
           {"ul_total_bytes", "99999999999"},
           {"dl_total_bytes", "99999999999"}}};
}

enum class Journal { Wal, Rollback };

// A read-write connection, as the BBS has one.
class BbsConnection {
 public:
  explicit BbsConnection(const std::string& path);
  ~BbsConnection();
  BbsConnection(const BbsConnection&) = delete;
  BbsConnection& operator=(const BbsConnection&) = delete;

  void Execute(const std::string& sql);
  void Add(const EnigmaRow& row);
  // Closing then leaves the write-ahead log and -shm as they are, with what
  // they hold, as ENiGMA's process.exit() does.
  void KeepLogOnClose();

 private:
  sqlite3* connection_ = nullptr;
};

// A new database of the rows; checkpointed, so that in WAL mode the file
// is alone, as after a clean stop.
void WriteEnigmaBase(const std::string& path, const std::vector<EnigmaRow>& rows, Journal journal = Journal::Wal);

// One user as the door handed them out.
struct WalkedUser {
  std::int32_t Number = 0;
  bool Ranked = true;
  std::int64_t Since = 0;
  std::string Name;  // UTF-8
  std::string Cp437Name;
  std::int64_t Posts = 0, Mail = 0, Calls = 0, Minutes = 0, Uploads = 0, Downloads = 0, UploadK = 0, DownloadK = 0;
};

// The door's source on the database, in this process.
std::vector<WalkedUser> WalkEnigmaBase(const std::string& path);

// The words before a command that run it as nobody, so that file modes bind
// it: none when the tests do not run as root (the modes bind them already).
std::vector<std::string> AsNobody();
bool CanRunAsNobody();

// user_base_probe (tests/userbase/user_base_probe.cpp) in the directory,
// VALDREK_USERFILE=enigma; its lines of users come back from UsersOf.
ProcessResult RunEnigmaProbe(const std::vector<std::string>& arguments, const std::string& directory,
                             bool asNobody = false);
// The user lines of the probe's last walk, after any "began again".
std::vector<std::string> UsersOf(const std::string& out);

// Every file of the directory with its size and a hash of its bytes: the
// same before and after a read that writes nothing.
std::map<std::string, std::string> FilesIn(const std::string& directory);
