#include "userbase/enigma_source.h"

#include <string>

#include "platform/runtime.h"
#include "userbase/enigma_records.h"
#include "userbase/user_base_kind.h"

namespace {

constexpr std::int64_t RootUserId = 1;
// A read made again when the file changed under it, and again: no more.
constexpr int MostReadings = 5;

// SQLite's steps between its checks: a few microseconds.
constexpr int StepsBetweenStopChecks = 1000;

// The first step sorts every property, seconds on a large board: a stop
// signal interrupts it, and the read ends as stopped.
int StopWhenAsked(void*) { return StopSignalPending() ? 1 : 0; }

std::string_view TextOf(sqlite3_stmt* statement, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  if (text == nullptr) return {};
  return {text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column))};
}

// Only the properties ranked, by their names.
std::string RankedPropertyNames() {
  std::string names;
  for (const std::string_view name : EnigmaPropertyNames) {
    if (!names.empty()) names += ", ";
    names += '\'' + std::string(name) + '\'';
  }
  return names;
}

// One statement stepped and finalized in one call's time.
struct Statement {
  Statement(sqlite3* connection, const std::string& query) {
    if (sqlite3_prepare_v2(connection, query.c_str(), static_cast<int>(query.size()), &Prepared, nullptr) !=
        SQLITE_OK) {
      sqlite3_finalize(Prepared);
      Prepared = nullptr;
    }
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { sqlite3_finalize(Prepared); }
  sqlite3_stmt* Prepared = nullptr;
};

}  // namespace

std::string_view EnigmaUsersQuery() { return "SELECT id, user_name FROM user ORDER BY id"; }

// By user: the table scanned in its own order and sorted by SQLite, which
// reads each page once. Through the (user_id, prop_name) index instead,
// every row wanted is a look-up in a table that ENiGMA's rewrites scatter.
std::string EnigmaPropertiesQuery() {
  return "SELECT user_id, prop_name, prop_value FROM user_property NOT INDEXED WHERE prop_name IN (" +
         RankedPropertyNames() + ") ORDER BY user_id";
}

EnigmaUserBase::EnigmaUserBase() : database_(UserBaseKind::Enigma, UserBaseCalled(UserBaseKind::Enigma, {})) {}

EnigmaUserBase::~EnigmaUserBase() { Finalize(); }

bool EnigmaUserBase::Open(std::string_view dosPath, bool offerSysop) {
  dosPath_ = std::string(dosPath);
  offerSysop_ = offerSysop;
  if (std::optional<UserBaseProblem> problem = database_.Open(dosPath_)) {
    Fail(std::move(*problem));
    return false;
  }
  readings_ = 1;
  Begin();
  return !Failed();
}

void EnigmaUserBase::FailReading(std::string_view what) {
  Fail(database_.Failure(what));
  Finalize();
  finished_ = true;
}

void EnigmaUserBase::Begin() {
  usersRead_ = 0;
  ahead_ = finished_ = false;
  sqlite3* connection = database_.Connection();
  sqlite3_progress_handler(connection, StepsBetweenStopChecks, StopWhenAsked, nullptr);
  // The properties' sort spills to a temporary file past the page cache's
  // size, so that the memory stays flat however large the board; two
  // helper threads sort its runs while the scan goes on.
  if (sqlite3_exec(connection, "PRAGMA temp_store = FILE; PRAGMA threads = 2; BEGIN", nullptr, nullptr, nullptr) !=
      SQLITE_OK) {
    return FailReading();
  }
  const std::string_view users = EnigmaUsersQuery();
  const std::string properties = EnigmaPropertiesQuery();
  if (sqlite3_prepare_v2(connection, users.data(), static_cast<int>(users.size()), &users_, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(connection, properties.c_str(), static_cast<int>(properties.size()), &properties_, nullptr) !=
          SQLITE_OK) {
    // A table or column missing: another kind of database.
    return FailReading(sqlite3_errcode(connection) == SQLITE_ERROR ? "not a user.sqlite3 of ENiGMA" : "");
  }
  // The first step takes the snapshot that every later one reads.
  userRow_ = StepUsers();
  propertyRow_ = Step(properties_);
}

bool EnigmaUserBase::Step(sqlite3_stmt* statement) {
  if (Failed()) return false;
  const int stepped = sqlite3_step(statement);
  if (stepped == SQLITE_ROW) return true;
  if (stepped != SQLITE_DONE) FailReading();
  return false;
}

bool EnigmaUserBase::StepUsers() {
  bool row = Step(users_);
  if (row && !offerSysop_ && sqlite3_column_int64(users_, 0) == RootUserId) row = Step(users_);
  return row;
}

// The user's properties follow the user's row in the same order; rows of
// users that are gone are passed.
void EnigmaUserBase::ReadUserAhead() {
  const std::int64_t id = sqlite3_column_int64(users_, 0);
  StartEnigmaUser(id, TextOf(users_, 1), entry_);
  while (propertyRow_) {
    const std::int64_t owner = sqlite3_column_int64(properties_, 0);
    if (owner > id) break;
    if (owner == id) {
      if (const std::optional<EnigmaProperty> property = EnigmaPropertyNamed(TextOf(properties_, 1))) {
        ApplyEnigmaProperty(*property, TextOf(properties_, 2), entry_);
      }
    }
    propertyRow_ = Step(properties_);
  }
  userRow_ = StepUsers();
  ahead_ = true;
}

bool EnigmaUserBase::AtEnd() {
  if (Failed()) return true;
  if (ahead_) return false;
  if (finished_) return true;
  if (!userRow_) {
    Finish();
    return true;
  }
  ReadUserAhead();
  return Failed();
}

const UserEntry& EnigmaUserBase::Next() {
  ahead_ = false;
  ++usersRead_;
  return entry_;
}

void EnigmaUserBase::Finish() {
  Finalize();
  if (sqlite3_exec(database_.Connection(), "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return FailReading();
  finished_ = true;
  if (std::optional<UserBaseProblem> problem = database_.Close()) Fail(std::move(*problem));
}

void EnigmaUserBase::Finalize() {
  sqlite3_finalize(users_);
  sqlite3_finalize(properties_);
  users_ = properties_ = nullptr;
}

bool EnigmaUserBase::BeganAgain() {
  if (Failed() || !finished_ || !database_.ChangedUnseen()) return false;
  if (readings_ == MostReadings) {
    Fail(Refused(UserBaseKind::Enigma, dosPath_,
                 database_.Called() + ": changed under each of " + std::to_string(MostReadings) + " reads"));
    return false;
  }
  // Gone since the read: what was read stands.
  if (std::optional<UserBaseProblem> problem = database_.Open(dosPath_)) {
    if (problem->End != UserBaseEnd::NotOpened) Fail(std::move(*problem));
    return false;
  }
  ++readings_;
  Begin();
  return true;
}

void EnigmaUserBase::Close() {
  Finalize();
  if (std::optional<UserBaseProblem> problem = database_.Close()) Fail(std::move(*problem));
}

// Read in the walk's transaction, so the walk meets the same user; any
// error leaves the walk to find the user itself.
UserLookUp EnigmaUserBase::UserNumbered(std::int32_t number) {
  if (Failed() || finished_) return {};
  UserLookUp found{.Supported = true, .User = std::nullopt};
  if (number == RootUserId && !offerSysop_) return found;
  sqlite3* connection = database_.Connection();
  const Statement user(connection, "SELECT user_name FROM user WHERE id = ?1");
  const Statement properties(connection,
                             "SELECT prop_name, prop_value FROM user_property WHERE user_id = ?1 AND prop_name IN (" +
                                 RankedPropertyNames() + ")");
  if (user.Prepared == nullptr || properties.Prepared == nullptr) return {};
  sqlite3_bind_int64(user.Prepared, 1, number);
  sqlite3_bind_int64(properties.Prepared, 1, number);
  const int stepped = sqlite3_step(user.Prepared);
  if (stepped == SQLITE_DONE) return found;
  if (stepped != SQLITE_ROW) return {};
  UserEntry entry;
  StartEnigmaUser(number, TextOf(user.Prepared, 0), entry);
  int property = SQLITE_ROW;
  while ((property = sqlite3_step(properties.Prepared)) == SQLITE_ROW) {
    if (const std::optional<EnigmaProperty> named = EnigmaPropertyNamed(TextOf(properties.Prepared, 0))) {
      ApplyEnigmaProperty(*named, TextOf(properties.Prepared, 1), entry);
    }
  }
  if (property != SQLITE_DONE) return {};
  found.User = entry;
  return found;
}
