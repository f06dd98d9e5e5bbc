#pragma once

// Realistic ENiGMA½ user databases (db/user.sqlite3) for tests, fuzz seeds
// and benchmarks: ENiGMA's own schema, the users' names and counts from the
// generator of the Telegard files, and every property as ENiGMA writes it:
// text, one row each, no row for a count of 0, the counts a user's calls
// change written after the rest, as ENiGMA's REPLACE INTO moves them to the
// end of the table. The same options always give the same database.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

#include "tools/user_list_generator.h"
#include "userbase/user_record.h"

// ENiGMA's user database as its core/database.js creates it.
inline constexpr const char* EnigmaUserSchema = R"(
CREATE TABLE IF NOT EXISTS user (
    id          INTEGER PRIMARY KEY,
    user_name   VARCHAR NOT NULL,
    UNIQUE(user_name)
);
CREATE TABLE IF NOT EXISTS user_property (
    user_id     INTEGER NOT NULL,
    prop_name   VARCHAR NOT NULL,
    prop_value  VARCHAR,
    UNIQUE(user_id, prop_name),
    FOREIGN KEY(user_id) REFERENCES user(id) ON DELETE CASCADE
);
CREATE INDEX IF NOT EXISTS user_property_id_and_name_index0
    ON user_property (user_id, prop_name);
CREATE TABLE IF NOT EXISTS user_group_member (
    group_name  VARCHAR NOT NULL,
    user_id     INTEGER NOT NULL,
    UNIQUE(group_name, user_id)
);
CREATE TABLE IF NOT EXISTS user_achievement (
    user_id             INTEGER NOT NULL,
    achievement_tag     VARCHAR NOT NULL,
    timestamp           DATETIME NOT NULL,
    match               VARCHAR NOT NULL,
    title               VARCHAR NOT NULL,
    text                VARCHAR NOT NULL,
    points              INTEGER NOT NULL,
    UNIQUE(user_id, achievement_tag, match),
    FOREIGN KEY(user_id) REFERENCES user(id) ON DELETE CASCADE
);
CREATE TABLE IF NOT EXISTS user_temporary_token (
    user_id             INTEGER NOT NULL,
    token               VARCHAR NOT NULL,
    token_type          VARCHAR NOT NULL,
    timestamp           DATETIME NOT NULL,
    UNIQUE(user_id, token_type),
    FOREIGN KEY(user_id) REFERENCES user(id) ON DELETE CASCADE
);
)";

struct EnigmaBaseOptions {
  // Names and counts; a purged user is a gap in the ids, as a user removed
  // by the sysop leaves; extremes are counts past 16 bits and byte counts
  // past 32 bits.
  UserListOptions Users;
  // The write-ahead log, as every ENiGMA since 2026-04 sets it; else the
  // rollback journal of the ENiGMAs before.
  bool Wal = true;
  std::uint32_t DisabledPerMillion = 10000;  // account_status '0'
  std::uint32_t InactivePerMillion = 10000;  // '1', awaiting activation
  std::uint32_t LockedPerMillion = 5000;     // '3', after failed logins
  std::uint32_t Utf8NamesPerMillion = 0;     // names past ASCII: accents, CJK, emoji, combining marks
  std::uint32_t DecimalTextPerMillion = 0;   // counts as '12.0', as the 2026 migration left some
  int PageSize = 4096;                       // SQLite's default, which ENiGMA keeps
};

// One user as written, and what the door must read of them.
struct GeneratedEnigmaUser {
  std::int64_t Id = 0;
  std::string Name;   // user_name, UTF-8, whole
  UserRecord Counts;  // kilobytes as the door reads them from the bytes
  std::int64_t UploadBytes = 0;
  std::int64_t DownloadBytes = 0;
  char Status = '2';
  std::int64_t Created = 0;  // account_created, in Unix seconds
  bool DecimalText = false;
};

// Users 2, 3, ... of the database for the options, one call per user; the id
// of a purged user is passed over.
class EnigmaUserGenerator {
 public:
  explicit EnigmaUserGenerator(const EnigmaBaseOptions& options);
  GeneratedEnigmaUser NextUser();

 private:
  std::string Utf8Name();
  void Widen(GeneratedEnigmaUser& user);

  EnigmaBaseOptions options_;
  UserListGenerator names_;
  SplitMix64 random_;
  std::int64_t id_ = 1;
  std::unordered_set<std::string> taken_;
};

// User 1, the sysop (ENiGMA's root), ahead of everyone in every top list.
GeneratedEnigmaUser EnigmaSysop();

// The text of account_created, as ENiGMA's moment() writes it: milliseconds
// and the offset of the sysop's zone ("2026-06-22T08:45:07.123-05:00"), or as
// the ENiGMAs that wrote toISOString() did ("...Z").
std::string EnigmaTimeText(std::int64_t seconds, int milliseconds, int offsetMinutes);

// Writes a new database (the path must not exist); empty, or what went wrong.
std::string WriteEnigmaUserBase(std::string_view path, const EnigmaBaseOptions& options);
