/*
 * Builds a SQLite user database in two passes over the same sequence of users. The first pass
 * writes each user's row, sign-up properties and group; the second runs a fresh generator from the
 * same options, which yields the same users again, and writes their counts in shuffled blocks. The
 * inserts share one transaction, begun once the tables exist and committed before the final
 * journal mode is set. Users, secrets and shuffling draw from separate random streams, each seeded
 * from the one seed with its own constant, so a draw in one does not shift another.
 */
#include "tools/enigma_user_base_writer.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "platform/civil_calendar.h"

namespace {

constexpr std::int64_t FirstCreated = 1451606400;  // 2016-01-01
// NextUser adds a jitter of 0 to 299 seconds to this spacing, so creation times rise strictly with
// the ids: user 2 falls 600 to 899 seconds after FirstCreated, user 3 900 to 1199.
constexpr std::int64_t SecondsBetweenUsers = 300;
constexpr std::int64_t Beyond16Bits = 65536;
constexpr std::int64_t Beyond32Bits = std::int64_t{1} << 32;

// Names as ENiGMA's users type them past ASCII; the generator makes each one
// unique by the user's number after it.
constexpr std::array<std::string_view, 12> Utf8Handles{
    "Ren\u00E9e",
    "J\u00FCrgen M\u00FCller",
    "\u00C6r\u00F8sk\u00F8bing",
    "\u65E5\u672C\u8A9E\u30E6\u30FC\u30B6\u30FC",
    "\u9ED1\u732B",
    "\uD55C\uAD6D\uC0AC\uB78C",
    "\u03A9mega \u03A3igma",
    "cool \U0001F60E",
    "\U0001F409\U0001F525",
    "Zoe\u0308 Cafe\u0301",
    "\u0421\u0442\u0430\u043B\u044C\u043D\u043E\u0439",
    "\u2554\u2550 Box \u2550\u2557",
};

// Each draw gives 16 digits, zero-padded, so 64 digits take four draws and 256 take sixteen; a
// length that is not a multiple of 16 is cut from the last draw.
std::string Hex(SplitMix64& random, std::size_t digits) {
  std::string text;
  while (text.size() < digits) {
    char word[17];
    std::snprintf(word, sizeof word, "%016llx", static_cast<unsigned long long>(random.Next()));
    text += word;
  }
  text.resize(digits);
  return text;
}

// Owns the connection and its three prepared statements. The statements are finalized first,
// because sqlite3_close refuses a connection that still has some; both calls accept null, so a
// half-finished Open is cleaned up too.
class Database {
 public:
  ~Database() {
    for (sqlite3_stmt* statement : {user_, property_, member_}) sqlite3_finalize(statement);
    sqlite3_close(connection_);
  }
  // The order matters: the page size must be set before the first table is written, the tables
  // must exist before the inserts are prepared, and BEGIN keeps each insert from being a
  // transaction of its own. The chain stops at the first failure, which Error then describes.
  bool Open(const std::string& path, int pageSize) {
    // A negative cache_size counts KiB, so this is a cache of 64 MiB.
    const std::string pragmas = "PRAGMA page_size = " + std::to_string(pageSize) +
                                "; PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA cache_size = -65536;";
    return sqlite3_open_v2(path.c_str(), &connection_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) ==
               SQLITE_OK &&
           Exec(pragmas.c_str()) && Exec(EnigmaUserSchema) && Exec("BEGIN") &&
           Prepare("INSERT INTO user (id, user_name) VALUES (?, ?)", user_) &&
           Prepare("REPLACE INTO user_property (user_id, prop_name, prop_value) VALUES (?, ?, ?)", property_) &&
           Prepare("INSERT INTO user_group_member (group_name, user_id) VALUES (?, ?)", member_);
  }
  bool Exec(const char* sql) { return sqlite3_exec(connection_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
  bool User(std::int64_t id, std::string_view name) {
    sqlite3_bind_int64(user_, 1, id);
    sqlite3_bind_text(user_, 2, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    return Run(user_);
  }
  // The name is bound without a copy, so it must outlive the step; the callers pass literals. The
  // value is often a temporary string and is copied. An empty literal has a non-null pointer and
  // is stored as empty text, not as NULL.
  bool Property(std::int64_t id, std::string_view name, std::string_view value) {
    sqlite3_bind_int64(property_, 1, id);
    sqlite3_bind_text(property_, 2, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
    sqlite3_bind_text(property_, 3, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    return Run(property_);
  }
  bool Member(std::string_view group, std::int64_t id) {
    sqlite3_bind_text(member_, 1, group.data(), static_cast<int>(group.size()), SQLITE_STATIC);
    sqlite3_bind_int64(member_, 2, id);
    return Run(member_);
  }
  // SQLite describes the latest call on the connection, so this must be read before another call
  // is made. The connection is null when SQLite could not even allocate it.
  std::string Error() const { return connection_ != nullptr ? sqlite3_errmsg(connection_) : "out of memory"; }

 private:
  bool Prepare(const char* sql, sqlite3_stmt*& statement) {
    return sqlite3_prepare_v2(connection_, sql, -1, &statement, nullptr) == SQLITE_OK;
  }
  // An insert returns no rows, so SQLITE_DONE is its only success. The reset is needed after
  // failure and success alike before the statement can be bound again.
  static bool Run(sqlite3_stmt* statement) {
    const bool done = sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_reset(statement);
    return done;
  }
  sqlite3* connection_ = nullptr;
  sqlite3_stmt* user_ = nullptr;
  sqlite3_stmt* property_ = nullptr;
  sqlite3_stmt* member_ = nullptr;
};

// What the user's sign-up wrote, status and secrets included.
bool WriteSignUp(Database& database, const GeneratedEnigmaUser& user, SplitMix64& random) {
  const std::int64_t id = user.Id;
  // Even ids get an offset of -05:00 and odd ones a plain Z, so both spellings of a time occur in
  // one database; the milliseconds are the id's last three digits.
  const std::string created = EnigmaTimeText(user.Created, static_cast<int>(id % 1000), id % 2 == 0 ? -300 : 0);
  // The && chain runs left to right, which fixes the order of the secret draws: the salt, then the
  // key. The birth date lies 30 years of 365 days before the sign-up, so the sysop, created on
  // 2016-01-01, gets 1986-01-08.
  bool written = database.User(id, user.Name) && database.Property(id, "real_name", user.Name) &&
                 database.Property(id, "sex", id % 3 == 0 ? "F" : "M") &&
                 database.Property(id, "birthdate", EnigmaTimeText(user.Created - 946080000, 0, 0)) &&
                 database.Property(id, "location", "Somewhere, Earth") && database.Property(id, "affiliation", "") &&
                 database.Property(id, "email_address", "user" + std::to_string(id) + "@example.com") &&
                 database.Property(id, "web_address", "") && database.Property(id, "account_created", created) &&
                 database.Property(id, "message_conf_tag", "local") &&
                 database.Property(id, "message_area_tag", "local_general") &&
                 database.Property(id, "term_height", "25") && database.Property(id, "term_width", "80") &&
                 database.Property(id, "theme_id", "luciano_blocktronics") &&
                 database.Property(id, "pw_pbkdf2_salt", Hex(random, 64)) &&
                 database.Property(id, "pw_pbkdf2_dk", Hex(random, 256)) &&
                 database.Property(id, "account_status", std::string(1, user.Status)) && database.Member("users", id);
  if (written && user.Status == '3') {
    written = database.Property(id, "failed_login_attempts", "9") &&
              database.Property(id, "account_locked_ts", EnigmaTimeText(user.Created + 86400, 0, 0)) &&
              database.Property(id, "account_locked_prev_status", "2");
  }
  return written;
}

// The counts the user's calls changed, each a row only when it is not 0.
bool WriteActivity(Database& database, const GeneratedEnigmaUser& user) {
  const std::int64_t id = user.Id;
  const UserRecord& counts = user.Counts;
  // A count of 0 reports success without a row, so the chain below goes on. With DecimalText a
  // count of 12 is written as "12.0".
  const auto count = [&](std::string_view name, std::int64_t value) {
    if (value == 0) return true;
    return database.Property(id, name, std::to_string(value) + (user.DecimalText ? ".0" : ""));
  };
  bool written = count("login_count", counts.Calls) && count("post_count", counts.MessagesPosted) &&
                 count("mail_sent_count", counts.PrivateMailPosted) &&
                 count("minutes_online_total_count", counts.MinutesOnline) && count("ul_total_count", counts.Uploads) &&
                 count("ul_total_bytes", user.UploadBytes) && count("dl_total_count", counts.Downloads) &&
                 count("dl_total_bytes", user.DownloadBytes);
  // One hour per call after the sign-up, so 10 calls put the last login 10 hours later; a user who
  // never called gets no row.
  if (written && counts.Calls > 0) {
    written = database.Property(id, "last_login_timestamp", EnigmaTimeText(user.Created + counts.Calls * 3600, 0, 0));
  }
  // Both counts must be above 0, which also keeps the division from a zero divisor. The ratio is a
  // whole percentage: 5 uploads to 3 downloads give 166.
  if (written && counts.Uploads > 0 && counts.Downloads > 0) {
    written = database.Property(id, "ul_dl_ratio", std::to_string(counts.Uploads * 100 / counts.Downloads));
  }
  return written;
}

}  // namespace

EnigmaUserGenerator::EnigmaUserGenerator(const EnigmaBaseOptions& options)
    : options_(options),
      names_([&] {
        // Only the copy handed to the name generator is changed. options_ keeps the asked share of
        // extremes, which NextUser reads to decide on Widen, and the purged share stays in the
        // copy, since purged names make the gaps in the ids.
        UserListOptions users = options.Users;
        users.ExtremesPerMillion = 0;  // ENiGMA keeps no negative counts: extremes are wide ones here
        users.DeletedPerMillion = 0;
        return users;
      }()),
      random_(options.Users.Seed ^ 0xE161A0000000u) {}

std::string EnigmaUserGenerator::Utf8Name() {
  return std::string(Utf8Handles[random_.Below(Utf8Handles.size())]) + ' ' + std::to_string(id_);
}

// Expects counts that are not negative: adding at least 65536 then surely passes 16 bits, so 40
// calls become 65576 or more. The draws follow the order of the list, so reordering it changes the
// generated data.
void EnigmaUserGenerator::Widen(GeneratedEnigmaUser& user) {
  UserRecord& counts = user.Counts;
  for (std::int64_t* count : {&counts.MessagesPosted, &counts.PrivateMailPosted, &counts.Uploads, &counts.Downloads,
                              &counts.MinutesOnline, &counts.Calls}) {
    *count += Beyond16Bits * static_cast<std::int64_t>(1 + random_.Below(100));
  }
  user.UploadBytes += Beyond32Bits * static_cast<std::int64_t>(1 + random_.Below(1000));
  user.DownloadBytes += Beyond32Bits * static_cast<std::int64_t>(1 + random_.Below(1000));
}

GeneratedEnigmaUser EnigmaUserGenerator::NextUser() {
  GeneratedEnigmaUser user;
  GeneratedUser drawn = names_.NextUser();
  // The id moves on with every drawn user, purged or not. It starts at the sysop's 1, so a user, a
  // purged one and another user give the ids 2 and 4.
  ++id_;
  while (drawn.Name == "PURGED USER") {
    drawn = names_.NextUser();
    ++id_;
  }
  user.Id = id_;
  user.Name = random_.Chance(options_.Utf8NamesPerMillion) ? Utf8Name() : drawn.Name.Str();
  // Unique, as ENiGMA's user_name is: a handle drawn twice gets the number.
  if (!taken_.insert(user.Name).second) {
    // A second "DARK WOLF" drawn at id 900 becomes "DARK WOLF 900"; the longer name is recorded as
    // well, so a later draw of it is noticed.
    user.Name += ' ' + std::to_string(id_);
    taken_.insert(user.Name);
  }
  user.Counts = drawn.Counts;
  user.Counts.Name = {};
  // The remainder below 1024 keeps the bytes from always being whole kilobytes, yet dividing by
  // 1024 gives back the same K.
  user.UploadBytes = user.Counts.UploadK * 1024 + static_cast<std::int64_t>(random_.Below(1024));
  user.DownloadBytes = user.Counts.DownloadK * 1024 + static_cast<std::int64_t>(random_.Below(1024));
  if (random_.Chance(options_.Users.ExtremesPerMillion)) Widen(user);
  // Taken again from the bytes, since Widen changes only those: 2^32 more bytes are 4194304 more
  // K.
  user.Counts.UploadK = user.UploadBytes / 1024;
  user.Counts.DownloadK = user.DownloadBytes / 1024;
  const std::uint64_t status = random_.Below(1000000);
  const std::uint64_t disabled = options_.DisabledPerMillion;
  const std::uint64_t inactive = disabled + options_.InactivePerMillion;
  const std::uint64_t locked = inactive + options_.LockedPerMillion;
  // One draw against running totals, so the shares do not overlap. With the defaults 0 to 9999 is
  // '0', 10000 to 19999 is '1', 20000 to 24999 is '3' and the rest '2'.
  user.Status = status < disabled ? '0' : status < inactive ? '1' : status < locked ? '3' : '2';
  user.Created = FirstCreated + id_ * SecondsBetweenUsers + static_cast<std::int64_t>(random_.Below(300));
  user.DecimalText = random_.Chance(options_.DecimalTextPerMillion);
  return user;
}

GeneratedEnigmaUser EnigmaSysop() {
  GeneratedEnigmaUser sysop;
  sysop.Id = 1;
  sysop.Name = SysopRecordUser().Name.Str();
  sysop.Counts = SysopRecordUser().Counts;
  sysop.Counts.Name = {};
  sysop.UploadBytes = sysop.Counts.UploadK * 1024;
  sysop.DownloadBytes = sysop.Counts.DownloadK * 1024;
  sysop.Created = FirstCreated;
  return sysop;
}

std::string EnigmaTimeText(std::int64_t seconds, int milliseconds, int offsetMinutes) {
  const std::int64_t local = seconds + offsetMinutes * 60;
  // Rounds down for times before 1970 as well, where plain division would round towards zero: -1
  // gives day -1 and second 86399, that is 23:59:59.
  const std::int64_t days = (local >= 0 ? local : local - 86399) / 86400;
  const std::int64_t inDay = local - days * 86400;
  const CalendarDate date = DateOfDay(static_cast<std::int32_t>(days));
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", date.Year, date.Month, date.Day,
                static_cast<int>(inDay / 3600), static_cast<int>(inDay / 60 % 60), static_cast<int>(inDay % 60),
                milliseconds);
  std::string result = text;
  if (offsetMinutes == 0) return result + 'Z';
  // The sign is printed on its own, as an offset of -30 divided by 60 would lose it. 1451606400
  // with -300 reads 2015-12-31T19:00:00.000-05:00.
  const int offset = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
  std::snprintf(text, sizeof text, "%c%02d:%02d", offsetMinutes < 0 ? '-' : '+', offset / 60, offset % 60);
  return result + text;
}

std::string WriteEnigmaUserBase(std::string_view path, const EnigmaBaseOptions& options) {
  const std::string file(path);
  struct stat status {};
  // lstat does not follow links, so even a link to nowhere counts as existing.
  if (lstat(file.c_str(), &status) == 0) return file + " already exists";
  Database database;
  if (!database.Open(file, options.PageSize)) return database.Error();
  SplitMix64 secrets(options.Users.Seed ^ 0x5EC0E75u);
  const GeneratedEnigmaUser sysop = EnigmaSysop();
  if (!WriteSignUp(database, sysop, secrets) || !database.Member("sysops", sysop.Id)) return database.Error();

  // Everyone signs up, in the order of their ids; their counts come later,
  // in an order of their calls, which here is shuffled a block at a time.
  EnigmaUserGenerator signUps(options);
  for (std::int64_t number = 1; number <= options.Users.Users; ++number) {
    if (!WriteSignUp(database, signUps.NextUser(), secrets)) return database.Error();
  }
  if (!WriteActivity(database, sysop)) return database.Error();
  // Starting over with the same options repeats the users of the first pass, so they need not be
  // kept in memory in between; only one block is.
  EnigmaUserGenerator calls(options);
  SplitMix64 order(options.Users.Seed ^ 0xCA11u);
  constexpr std::int64_t Block = 65536;
  std::vector<GeneratedEnigmaUser> block;
  for (std::int64_t first = 1; first <= options.Users.Users; first += Block) {
    block.clear();
    for (std::int64_t number = first; number < first + Block && number <= options.Users.Users; ++number) {
      block.push_back(calls.NextUser());
    }
    // A Fisher-Yates shuffle: each step settles the last open place with one of the users still
    // unplaced. A block of one user is left as it is.
    for (std::size_t index = block.size(); index > 1; --index) {
      std::swap(block[index - 1], block[order.Below(index)]);
    }
    for (const GeneratedEnigmaUser& user : block) {
      if (!WriteActivity(database, user)) return database.Error();
    }
  }
  // The commit comes first because SQLite cannot switch to the write-ahead log inside a
  // transaction.
  if (!database.Exec("COMMIT") ||
      !database.Exec(options.Wal ? "PRAGMA journal_mode = WAL" : "PRAGMA journal_mode = DELETE")) {
    return database.Error();
  }
  return {};
}
