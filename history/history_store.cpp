#include "history/history_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "history/history_rows.h"
#include "platform/ascii_case.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/private_new_file.h"
#include "platform/retry.h"
#include "userbase/user_base_signature.h"

namespace {

// "VALD" in the file's header: a file without it is not written to, so that
// a setting that names a file of the BBS or of another program spoils nothing.
constexpr int ApplicationId = 0x56414C44;
constexpr int SchemaVersion = 1;

constexpr const char* Schema =
    "CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL) WITHOUT ROWID;"
    "CREATE TABLE counts(user INTEGER NOT NULL, day INTEGER NOT NULL, person INTEGER NOT NULL,"
    " counters BLOB NOT NULL, PRIMARY KEY(user, day)) WITHOUT ROWID;"
    "CREATE TABLE snapshots(day INTEGER PRIMARY KEY, taken TEXT NOT NULL, users INTEGER NOT NULL,"
    " rows INTEGER NOT NULL);";

bool IsDamage(int code) {
  switch (code & 0xFF) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
    case SQLITE_MISMATCH:
    case SQLITE_CONSTRAINT: return true;
    default: return false;
  }
}

bool Exec(sqlite3* connection, const char* sql) {
  return sqlite3_exec(connection, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The one number a query gives; none for no row or a NULL.
bool QueryNumber(sqlite3* connection, const char* sql, std::int64_t& number, bool& found) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(connection, sql, -1, &statement, nullptr) != SQLITE_OK) return false;
  const int step = sqlite3_step(statement);
  found = step == SQLITE_ROW && sqlite3_column_type(statement, 0) != SQLITE_NULL;
  if (found) number = sqlite3_column_int64(statement, 0);
  return sqlite3_finalize(statement) == SQLITE_OK && (step == SQLITE_ROW || step == SQLITE_DONE);
}

bool Prepare(sqlite3* connection, const char* sql, sqlite3_stmt*& statement) {
  return sqlite3_prepare_v3(connection, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) == SQLITE_OK;
}

// Runs a bound statement once and makes it ready for the next binding.
bool Run(sqlite3_stmt* statement) {
  const int step = sqlite3_step(statement);
  return sqlite3_reset(statement) == SQLITE_OK && step == SQLITE_DONE;
}

void Finalize(sqlite3_stmt*& statement) {
  sqlite3_finalize(statement);
  statement = nullptr;
}

bool KeepBase(sqlite3* connection, const std::string& base) {
  if (base.empty()) return true;
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(connection, "INSERT INTO meta(key, value) VALUES('base', ?1)", -1, &statement, nullptr) !=
      SQLITE_OK) {
    return false;
  }
  sqlite3_bind_text(statement, 1, base.c_str(), static_cast<int>(base.size()), SQLITE_STATIC);
  const bool done = sqlite3_step(statement) == SQLITE_DONE;
  return sqlite3_finalize(statement) == SQLITE_OK && done;
}

// The header that marks the file as the door's, the tables, and the user base
// they follow.
bool WriteSchema(sqlite3* connection, UserBaseKind kind, const std::string& base) {
  const std::string settings = "PRAGMA application_id = " + std::to_string(ApplicationId) +
                               "; PRAGMA user_version = " + std::to_string(SchemaVersion) + ";";
  const std::string kindRow =
      "INSERT INTO meta(key, value) VALUES('kind', '" + std::string(SettingNameOf(kind)) + "');";
  return Exec(connection, settings.c_str()) && Exec(connection, Schema) && Exec(connection, kindRow.c_str()) &&
         KeepBase(connection, base);
}

// The header's change is committed when the statement ends: its failure is
// the statement's last step's, or its finalizing's.
bool IntoWal(sqlite3* connection) {
  sqlite3_stmt* mode = nullptr;
  if (sqlite3_prepare_v2(connection, "PRAGMA journal_mode = WAL", -1, &mode, nullptr) != SQLITE_OK) return false;
  const bool wal = sqlite3_step(mode) == SQLITE_ROW &&
                   SameIgnoringAsciiCase(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)), "wal");
  const bool ended = sqlite3_step(mode) == SQLITE_DONE;
  return sqlite3_finalize(mode) == SQLITE_OK && wal && ended;
}

std::string TakenText() {
  const CalendarDate date = CurrentClock().Date();
  const TimeOfDay time = CurrentClock().Time();
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", date.Year, date.Month, date.Day, time.Hour,
                time.Minute, time.Second);
  return text;
}

}  // namespace

HistoryPass::~HistoryPass() { Close(); }

bool HistoryPass::Begin(const std::string& dosPath, UserBaseKind kind, std::int32_t today, std::string_view base) {
  shown_ = dosPath;
  path_ = ResolveDosPath(dosPath);
  kind_ = kind;
  base_ = std::string(base);
  today_ = today;
  earliest_ = EarliestPeriodStart(today);
  for (const Period period : AllPeriods) starts_[IndexOf(period)] = PeriodStart(period, today);
  if (!CheckFile()) return false;
  if (fresh_) return true;
  if (!Open() || !MakeSchema() || !CheckSchema()) return false;
  std::int64_t last = 0;
  bool found = false;
  if (!QueryNumber(reader_, "SELECT max(day) FROM snapshots", last, found)) return Fail(reader_);
  if (found && last > today) {
    return Fail(shown_ + ": the date " + DayText(today) + " is before the last snapshot's, " +
                    DayText(static_cast<std::int32_t>(last)) + "; the clock must have gone back",
                false);
  }
  if ((!found || last < today) && !StartSnapshot()) return false;
  return StartReading();
}

bool HistoryPass::Open() {
  UseRetryingSqliteCalls();
  if (sqlite3_open_v2(path_.c_str(), &reader_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    return Fail(reader_);
  }
  sqlite3_extended_result_codes(reader_, 1);
  readerWait_.Attach(reader_);
  return true;
}

// The user base has been read whole: the history is made with its first
// snapshot. SQLite's reason for a folder it cannot write into is not always
// the folder's, so the folder is asked first. A missing history is written
// whole where nobody sees it; an empty file, or a history another run put in
// place meanwhile, gets the snapshot as every history does.
bool HistoryPass::MakeHistory() {
  fresh_ = false;
  if (access(path_.c_str(), F_OK) != 0 && access(FolderOf(path_).c_str(), W_OK | X_OK) != 0) {
    return Fail(shown_ + ": unable to open database file (" + std::strerror(errno) + ")", false);
  }
  if (missing_) {
    bool placed = false;
    if (!WriteNewHistory(placed)) return false;
    if (placed) return true;
  }
  if (!Open() || !MakeSchema() || !CheckSchema() || !StartSnapshot()) return false;
  // None when another run made the history meanwhile and took the day's snapshot.
  if (writer_ == nullptr) return true;
  if (!InsertFreshRows()) return false;
  freshRows_.clear();
  freshCount_ = 0;
  return true;
}

// Alone with the file, SQLite needs no journal, no locks and no syncs until
// the file is whole: a failure only removes it. The file goes into WAL mode
// before it is put in place, as every history is.
bool HistoryPass::WriteNewHistory(bool& placed) {
  PrivateNewFile file(path_, {"-journal", "-wal", "-shm"});
  if (!file.Create()) return Fail(shown_ + ": unable to open database file (" + std::strerror(errno) + ")", false);
  UseRetryingSqliteCalls();
  if (sqlite3_open_v2(file.Path().c_str(), &writer_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, "unix-none") !=
      SQLITE_OK) {
    return Fail(writer_);
  }
  sqlite3_extended_result_codes(writer_, 1);
  // Pages of 16 KB: a tenth off the first snapshot and the daily ones, the
  // file no larger; a page reader of a few users' rows reads little more.
  if (!Exec(writer_,
            "PRAGMA page_size = 16384; PRAGMA locking_mode = EXCLUSIVE; PRAGMA journal_mode = OFF; "
            "PRAGMA synchronous = OFF; BEGIN") ||
      !WriteSchema(writer_, kind_, base_)) {
    return Fail(writer_);
  }
  if (!InsertFreshRows()) return false;
  if (!RecordSnapshot() || !Exec(writer_, "COMMIT") || !IntoWal(writer_)) return Fail(writer_);
  Close();
  if (!file.Sync()) return Fail(shown_ + ": disk I/O error (" + std::strerror(errno) + ")", false);
  switch (file.PutInPlace()) {
    case PrivateNewFile::Placed::Done:
      placed = true;
      freshRows_.clear();
      freshCount_ = 0;
      return true;
    case PrivateNewFile::Placed::Taken: written_ = 0; return true;
    case PrivateNewFile::Placed::Failed: break;
  }
  return Fail(shown_ + " could not be put in place: " + std::strerror(errno), false);
}

// Looked at before SQLite opens it: only an empty file or a history of the
// door's is opened at all.
bool HistoryPass::CheckFile() {
  const int descriptor = Retried([&] { return open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); });
  if (descriptor < 0) {
    // Missing: made at the end; unreadable: SQLite tells why.
    fresh_ = missing_ = errno == ENOENT;
    return true;
  }
  struct stat status {};
  char header[100];
  const bool regular = fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
  const ssize_t length =
      regular && status.st_size > 0 ? Retried([&] { return pread(descriptor, header, sizeof header, 0); }) : 0;
  close(descriptor);
  if (!regular) return Fail(shown_ + " is not a file", true);
  fresh_ = status.st_size == 0;
  if (fresh_) return true;
  if (length < static_cast<ssize_t>(sizeof header)) return Fail(shown_ + " is cut short: it is no history", true);
  if (std::string_view(header, SqliteFileHeader.size()) != SqliteFileHeader)
    return Fail(shown_ + " is not a history of the door", true);
  const auto byte = [&](int at) { return static_cast<std::uint32_t>(static_cast<unsigned char>(header[at])); };
  const std::uint32_t id = byte(68) << 24 | byte(69) << 16 | byte(70) << 8 | byte(71);
  if (id != static_cast<std::uint32_t>(ApplicationId)) {
    return Fail(shown_ + " is a database of another program, not a history of the door", true);
  }
  return true;
}

// The tables are made in the file's first transaction, in the rollback
// journal's mode, so that the header that marks the file as the door's is
// in the file itself before anything else is; WAL follows. The first run's
// user base is the history's.
bool HistoryPass::MakeSchema() {
  std::int64_t tables = 0;
  bool found = false;
  if (!QueryNumber(reader_, "SELECT count(*) FROM sqlite_schema", tables, found)) return Fail(reader_);
  if (tables == 0) {
    if (!Exec(reader_, "BEGIN IMMEDIATE") ||
        !QueryNumber(reader_, "SELECT count(*) FROM sqlite_schema", tables, found)) {
      return Fail(reader_);
    }
    if (tables == 0 && !WriteSchema(reader_, kind_, base_)) return Fail(reader_);
    if (!Exec(reader_, "COMMIT")) return Fail(reader_);
  }
  return IntoWal(reader_) || Fail(reader_);
}

std::string HistoryPass::MetaValue(const char* key, bool& ok) {
  sqlite3_stmt* statement = nullptr;
  ok = sqlite3_prepare_v2(reader_, "SELECT value FROM meta WHERE key = ?1", -1, &statement, nullptr) == SQLITE_OK;
  if (!ok) return {};
  sqlite3_bind_text(statement, 1, key, -1, SQLITE_STATIC);
  const int step = sqlite3_step(statement);
  std::string value = step == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)) : "";
  sqlite3_finalize(statement);
  ok = step == SQLITE_ROW || step == SQLITE_DONE;
  return value;
}

// A history follows the users of one base: the kind and the path the first
// run read (a history made before the path was kept has only the kind).
bool HistoryPass::CheckSchema() {
  std::int64_t version = 0;
  bool found = false;
  if (!QueryNumber(reader_, "PRAGMA user_version", version, found)) return Fail(reader_);
  if (version != SchemaVersion) return Fail(shown_ + " is a history of another version of the door", true);
  bool ok = false;
  const std::string kept = MetaValue("kind", ok);
  if (!ok) return Fail(reader_);
  const std::string keptBase = MetaValue("base", ok);
  if (!ok) return Fail(reader_);
  const std::string kind(SettingNameOf(kind_));
  const bool otherBase = !keptBase.empty() && !base_.empty() && keptBase != base_;
  if (kept != kind || otherBase) {
    const std::string other = UserBaseNamed(kept.empty() ? "no" : kept, keptBase);
    return Fail(shown_ + " is the history of the " + other + ", not of this " + UserBaseNamed(kind, base_) +
                    ": move it away, or name another history, to start a new one",
                true);
  }
  for (const char* tables :
       {"SELECT user, day, person, counters FROM counts", "SELECT day, taken, users, rows FROM snapshots"}) {
    sqlite3_stmt* probe = nullptr;
    const int prepared = sqlite3_prepare_v2(reader_, tables, -1, &probe, nullptr);
    sqlite3_finalize(probe);
    if (prepared != SQLITE_OK) return Fail(shown_ + " is damaged: its tables are not a history's", true);
  }
  return true;
}

bool HistoryPass::StartSnapshot() {
  if (sqlite3_open_v2(path_.c_str(), &writer_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    return Fail(writer_);
  }
  sqlite3_extended_result_codes(writer_, 1);
  writerWait_.Attach(writer_);
  if (!Exec(writer_, "PRAGMA synchronous = NORMAL; PRAGMA journal_size_limit = 1048576")) return Fail(writer_);
  if (sqlite3_exec(writer_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
    if ((sqlite3_errcode(writer_) & 0xFF) != SQLITE_BUSY) return Fail(writer_);
    // Another run has held the lock for the whole wait: it takes the snapshot.
    sqlite3_close(writer_);
    writer_ = nullptr;
    return true;
  }
  std::int64_t last = 0;
  bool found = false;
  if (!QueryNumber(writer_, "SELECT max(day) FROM snapshots", last, found)) return Fail(writer_);
  if (found && last >= today_) {
    // Another run took it while this one waited.
    Exec(writer_, "ROLLBACK");
    sqlite3_close(writer_);
    writer_ = nullptr;
    return true;
  }
  if (!Prepare(writer_, "INSERT INTO counts(user, day, person, counters) VALUES(?1, ?2, ?3, ?4)", insertRow_) ||
      !Prepare(writer_, "DELETE FROM counts WHERE user = ?1 AND day < ?2", deleteRows_)) {
    return Fail(writer_);
  }
  return true;
}

// Begun once the writer holds its lock, the reading sees every snapshot
// committed before this one.
bool HistoryPass::StartReading() {
  if (!Exec(reader_, "BEGIN") ||
      !Prepare(reader_, "SELECT user, day, person, counters FROM counts ORDER BY user, day", counts_)) {
    return Fail(reader_);
  }
  return StepCounts();
}

bool HistoryPass::StepCounts() {
  const int step = sqlite3_step(counts_);
  if (step == SQLITE_ROW) {
    countsAt_ = sqlite3_column_int64(counts_, 0);
    return true;
  }
  countsAt_ = INT64_MAX;
  return step == SQLITE_DONE || Fail(reader_);
}

// The user's rows, and whose they are: the person of the latest row, since
// a slot passed on keeps only the new person's.
bool HistoryPass::CollectRows(std::int64_t user) {
  rows_.clear();
  person_ = 0;  // no one's
  while (countsAt_ == user) {
    DayCounters row;
    person_ = sqlite3_column_int64(counts_, 2);
    if (!ReadDayCounters(counts_, 1, 3, today_, row)) {
      return Fail(shown_ + " is damaged: a row of user " + std::to_string(user) + " makes no sense", true);
    }
    rows_.push_back(row);
    if (!StepCounts()) return false;
  }
  return true;
}

bool HistoryPass::Follow(const UserEntry& user, Increases& increases) {
  if (Failed()) return false;
  const std::int64_t number = user.UserNumber;
  if (number <= lastNumber_) {
    increases.fill({});
    return true;
  }
  lastNumber_ = number;
  if (fresh_) {
    KeepFreshRow(number, PersonOf(user.Since, user.Record.Name), CountersOf(user.Record));
    ++followed_;
    // Counted from the day's own snapshot, nothing has increased yet.
    increases.fill({});
    return true;
  }
  if (!PassUsersBefore(number) || !CollectRows(number)) return false;
  const std::int64_t person = PersonOf(user.Since, user.Record.Name);
  const bool earlier = !rows_.empty();
  if (person_ != person) rows_.clear();
  const Counters now = CountersOf(user.Record);
  if (Snapshotting()) {
    if (earlier && rows_.empty() && !DeleteRowsBefore(number, INT64_MAX)) return false;
    if ((rows_.empty() || rows_.back().Values != now) && !InsertRow(number, person, now)) return false;
    if (!Prune(number)) return false;
    // The snapshot being taken is the day's: a period that starts today counts from it.
    rows_.push_back({today_, now});
  }
  ++followed_;
  increases = IncreasesSince(starts_, rows_, now);
  return true;
}

bool HistoryPass::IncreasesAhead(const UserEntry& user, Increases& increases) {
  if (Failed()) return false;
  const Counters now = CountersOf(user.Record);
  std::vector<DayCounters> rows;
  if (!fresh_) {
    sqlite3_stmt* statement = nullptr;
    if (!Prepare(reader_, "SELECT day, person, counters FROM counts WHERE user = ?1 ORDER BY day", statement)) {
      return false;
    }
    sqlite3_bind_int64(statement, 1, user.UserNumber);
    std::int64_t person = 0;  // as CollectRows: the latest row's
    int step = SQLITE_ROW;
    bool sound = true;
    while (sound && (step = sqlite3_step(statement)) == SQLITE_ROW) {
      DayCounters row;
      person = sqlite3_column_int64(statement, 1);
      sound = ReadDayCounters(statement, 0, 2, today_, row);
      rows.push_back(row);
    }
    sqlite3_finalize(statement);
    if (!sound || step != SQLITE_DONE) return false;
    if (person != PersonOf(user.Since, user.Record.Name)) rows.clear();
  }
  if (Snapshotting()) rows.push_back({today_, now});
  increases = IncreasesSince(starts_, rows, now);
  return true;
}

// Users of the history that the user base no longer ranks: deleted, gone, or
// put on the exclusion list.
bool HistoryPass::PassUsersBefore(std::int64_t user) {
  while (countsAt_ < user) {
    const std::int64_t gone = countsAt_;
    if (!CollectRows(gone)) return false;
    if (Snapshotting() && !LetGo(gone)) return false;
  }
  return true;
}

// Kept while a period may still need the rows, so that a user base replaced
// for a day or a user restored keeps the history; pruned like any user's.
bool HistoryPass::LetGo(std::int64_t user) {
  if (rows_.back().Day > earliest_) return Prune(user);
  return DeleteRowsBefore(user, INT64_MAX);
}

// Of the rows on or before the earliest period start only the latest counts.
bool HistoryPass::Prune(std::int64_t user) {
  std::size_t latest = 0;
  while (latest + 1 < rows_.size() && rows_[latest + 1].Day <= earliest_) ++latest;
  if (latest == 0 || rows_[latest].Day > earliest_) return true;
  if (!DeleteRowsBefore(user, rows_[latest].Day)) return false;
  rows_.erase(rows_.begin(), rows_.begin() + static_cast<std::ptrdiff_t>(latest));
  return true;
}

bool HistoryPass::InsertRow(std::int64_t user, std::int64_t person, const Counters& values) {
  unsigned char bytes[MostCounterBytes];
  sqlite3_bind_int64(insertRow_, 1, user);
  sqlite3_bind_int64(insertRow_, 2, today_);
  sqlite3_bind_int64(insertRow_, 3, person);
  sqlite3_bind_blob(insertRow_, 4, bytes, static_cast<int>(EncodeCounters(values, bytes)), SQLITE_STATIC);
  if (!Run(insertRow_)) return Fail(writer_);
  ++written_;
  return true;
}

void HistoryPass::KeepFreshRow(std::int64_t user, std::int64_t person, const Counters& values) {
  const std::size_t at = freshRows_.size();
  freshRows_.resize(at + FreshRowHead + MostCounterBytes);
  std::memcpy(&freshRows_[at], &user, sizeof user);
  std::memcpy(&freshRows_[at + sizeof user], &person, sizeof person);
  const std::size_t size = EncodeCounters(values, &freshRows_[at + FreshRowHead]);
  freshRows_[at + 2 * sizeof user] = static_cast<unsigned char>(size);
  freshRows_.resize(at + FreshRowHead + size);
  ++freshCount_;
}

// Many rows a statement: most of SQLite's cost of an insert is the
// statement's, not the row's. Followed in ascending numbers, the rows come in
// the key's order.
bool HistoryPass::InsertFreshRows() {
  constexpr std::size_t RowsAStatement = 100;
  std::size_t prepared = 0;  // the rows of insertRows_
  std::size_t offset = 0;    // in freshRows_
  for (std::size_t at = 0; at < freshCount_; at += prepared) {
    const std::size_t rows = std::min(RowsAStatement, freshCount_ - at);
    if (rows != prepared) {
      Finalize(insertRows_);
      std::string sql = "INSERT INTO counts(user, day, person, counters) VALUES(?, ?, ?, ?)";
      for (std::size_t row = 1; row < rows; ++row) sql += ", (?, ?, ?, ?)";
      if (!Prepare(writer_, sql.c_str(), insertRows_)) return Fail(writer_);
      prepared = rows;
    }
    for (std::size_t row = 0; row < rows; ++row) {
      std::int64_t user = 0;
      std::int64_t person = 0;
      std::memcpy(&user, &freshRows_[offset], sizeof user);
      std::memcpy(&person, &freshRows_[offset + sizeof user], sizeof person);
      const std::size_t size = freshRows_[offset + 2 * sizeof user];
      const unsigned char* counters = &freshRows_[offset + FreshRowHead];
      const int first = static_cast<int>(4 * row + 1);
      sqlite3_bind_int64(insertRows_, first, user);
      sqlite3_bind_int64(insertRows_, first + 1, today_);
      sqlite3_bind_int64(insertRows_, first + 2, person);
      sqlite3_bind_blob(insertRows_, first + 3, counters, static_cast<int>(size), SQLITE_STATIC);
      offset += FreshRowHead + size;
    }
    if (!Run(insertRows_)) return Fail(writer_);
    written_ += static_cast<std::int64_t>(rows);
  }
  Finalize(insertRows_);
  return true;
}

bool HistoryPass::DeleteRowsBefore(std::int64_t user, std::int64_t day) {
  sqlite3_bind_int64(deleteRows_, 1, user);
  sqlite3_bind_int64(deleteRows_, 2, day);
  return Run(deleteRows_) || Fail(writer_);
}

bool HistoryPass::Finish() {
  if (Failed()) return false;
  if (fresh_) {
    if (!MakeHistory()) return false;
  } else {
    if (!PassUsersBefore(INT64_MAX)) return false;
    Finalize(counts_);
    if (!Exec(reader_, "COMMIT")) return Fail(reader_);
  }
  if (Snapshotting() && (!RecordSnapshot() || !Exec(writer_, "COMMIT"))) return Fail(writer_);
  Close();
  return true;
}

// The day's entry, and those no period needs any more gone.
bool HistoryPass::RecordSnapshot() {
  sqlite3_stmt* snapshot = nullptr;
  if (!Prepare(writer_, "INSERT INTO snapshots(day, taken, users, rows) VALUES(?1, ?2, ?3, ?4)", snapshot)) {
    return false;
  }
  const std::string taken = TakenText();
  sqlite3_bind_int64(snapshot, 1, today_);
  sqlite3_bind_text(snapshot, 2, taken.c_str(), static_cast<int>(taken.size()), SQLITE_STATIC);
  sqlite3_bind_int64(snapshot, 3, followed_);
  sqlite3_bind_int64(snapshot, 4, written_);
  const bool inserted = Run(snapshot);
  sqlite3_finalize(snapshot);
  const std::string prune = "DELETE FROM snapshots WHERE day < " + std::to_string(earliest_);
  return inserted && Exec(writer_, prune.c_str());
}

bool HistoryPass::Fail(sqlite3* connection) {
  if (connection == nullptr) return Fail(shown_ + ": out of memory", false);
  std::string words = shown_ + ": " + sqlite3_errmsg(connection);
  const int code = sqlite3_extended_errcode(connection);
  // SQLite's words for a file it could not open or write say nothing of why.
  const bool withReason = (code & 0xFF) == SQLITE_CANTOPEN || (code & 0xFF) == SQLITE_IOERR;
  if (withReason && sqlite3_system_errno(connection) != 0) {
    words += std::string(" (") + std::strerror(sqlite3_system_errno(connection)) + ")";
  }
  return Fail(words, IsDamage(code));
}

bool HistoryPass::Fail(std::string problem, bool damaged) {
  if (!Failed()) {
    problem_ = std::move(problem);
    damaged_ = damaged;
  }
  Close();
  return false;
}

void HistoryPass::Close() {
  for (sqlite3_stmt** statement : {&counts_, &insertRow_, &insertRows_, &deleteRows_}) {
    Finalize(*statement);
  }
  // Closing with a transaction open rolls it back.
  sqlite3_close(writer_);
  sqlite3_close(reader_);
  writer_ = reader_ = nullptr;
}
