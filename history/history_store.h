#pragma once

// The history the door keeps of its users' counters: an SQLite file of its
// own, one per user base. A snapshot, at most one a day (the BBS's local
// day), keeps a row of the day and the counters for each followed user whose
// counters changed since their last row; rows that no period needs any more
// go in the same transaction. Each run that ranks reads the rows once, in
// user-number order beside the user base's walk, for each user's increase
// over the periods; the run that takes the day's snapshot writes it through a
// second connection meanwhile, so that the rows it reads stay those from
// before.
//
//   HistoryPass history;
//   if (history.Begin(path, kind, DayNumber(CurrentClock().Date()))) {
//     for each ranked user, in the source's order:
//       history.Follow(entry, increases) ... rank the increases
//     history.Finish();
//   }
//   if (history.Failed()) ... tell history.Problem()
//
// A user is followed by the BBS's number together with Since; where Since is
// 0 (Telegard keeps no first-on date) by the number and the name, told apart
// without regard to ASCII case: another name in a slot is another person, and
// a person new to a slot starts a history of their own. Each row keeps whose
// it is. A user no longer ranked loses their rows once none is newer than the
// earliest period start.
//
// Any number of runs may share the file: a reader never waits for the writer
// (WAL), a writer waits a bounded time for another, and only the run that
// holds the write lock and finds no snapshot of the day writes one. A run
// whose wait runs out leaves the day's snapshot to the run that holds the
// lock and reads what is there.

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "history/period_counts.h"
#include "history/periods.h"
#include "userbase/sqlite_calls.h"
#include "userbase/user_base_kind.h"
#include "userbase/user_source.h"

struct sqlite3;
struct sqlite3_stmt;

class HistoryPass {
 public:
  using Increases = PeriodCounters;

  HistoryPass() = default;
  HistoryPass(const HistoryPass&) = delete;
  HistoryPass& operator=(const HistoryPass&) = delete;
  ~HistoryPass();  // what is not finished is rolled back

  // Opens the history for a user base of this kind (at `base`, when known)
  // and starts reading it; takes today's snapshot when there is none yet.
  // False when the history cannot be used. A missing or empty file is made
  // only by Finish, so that a run that fails to read the user base leaves
  // no history behind, nor one stamped with the wrong kind.
  bool Begin(const std::string& dosPath, UserBaseKind kind, std::int32_t today, std::string_view base = {});

  // For each ranked user, in the source's order: the increases over the
  // periods. False once the history has failed. A user whose number is not
  // above the last one's is left out of the history, with no increase.
  bool Follow(const UserEntry& user, Increases& increases);

  // The increases Follow will give this user, read alone before the walk
  // reaches them, in the same reading. False when they cannot be read here:
  // the walk will tell.
  bool IncreasesAhead(const UserEntry& user, Increases& increases);

  // Ends the reading and commits the snapshot. False when the history failed.
  bool Finish();

  bool Snapshotting() const { return writer_ != nullptr || fresh_; }
  bool Failed() const { return !problem_.empty(); }
  // What went wrong, naming the file: "Valdrek.db: database or disk is full".
  const std::string& Problem() const { return problem_; }
  // The file is no history the door can use (garbage, cut short, damaged,
  // another program's or another user base's), rather than one it could not
  // open or write.
  bool Damaged() const { return damaged_; }

  // Rows written by the snapshot, and the users it followed.
  std::int64_t RowsWritten() const { return written_; }
  std::int64_t UsersFollowed() const { return followed_; }

 private:
  bool CheckFile();
  bool Open();
  bool MakeHistory();
  bool WriteNewHistory(bool& placed);
  bool MakeSchema();
  bool CheckSchema();
  std::string MetaValue(const char* key, bool& ok);
  bool StartSnapshot();
  bool StartReading();
  bool StepCounts();
  bool CollectRows(std::int64_t user);
  bool PassUsersBefore(std::int64_t user);
  bool LetGo(std::int64_t user);
  bool Prune(std::int64_t user);
  bool InsertRow(std::int64_t user, std::int64_t person, const Counters& values);
  bool InsertFreshRows();
  bool DeleteRowsBefore(std::int64_t user, std::int64_t day);
  bool RecordSnapshot();
  bool Fail(sqlite3* connection);
  bool Fail(std::string problem, bool damaged);
  void Close();

  void KeepFreshRow(std::int64_t user, std::int64_t person, const Counters& values);

  std::string path_;   // as resolved on disk
  std::string shown_;  // as the setting gives it, for messages
  UserBaseKind kind_ = UserBaseKind::Telegard;
  std::string base_;  // the user base's path, when known
  bool fresh_ = false;
  bool missing_ = false;  // rather than empty
  // The first snapshot of a history not made yet, written by Finish: for
  // each row the user, the person, the counters' length and the counters as
  // the file keeps them, packed, since it holds a row for every user.
  static constexpr std::size_t FreshRowHead = 2 * sizeof(std::int64_t) + 1;
  std::vector<unsigned char> freshRows_;
  std::size_t freshCount_ = 0;
  std::int32_t today_ = 0;
  std::int32_t earliest_ = 0;
  PeriodDays starts_{};
  // Another node's run may hold the history for its own snapshot: a longer
  // wait than for a BBS's lock.
  static constexpr std::chrono::milliseconds BusyWait{5000};
  SqliteLockWait readerWait_{BusyWait};
  SqliteLockWait writerWait_{BusyWait};
  sqlite3* reader_ = nullptr;
  sqlite3* writer_ = nullptr;
  sqlite3_stmt* counts_ = nullptr;  // reader: every row in user and day order
  std::int64_t countsAt_ = 0;       // the user of the current row, INT64_MAX after the last
  sqlite3_stmt* insertRow_ = nullptr;
  sqlite3_stmt* insertRows_ = nullptr;  // the first snapshot's, many rows each
  sqlite3_stmt* deleteRows_ = nullptr;
  std::vector<DayCounters> rows_;  // the current user's, oldest first
  std::int64_t person_ = 0;        // whose they are
  std::int64_t lastNumber_ = INT64_MIN;
  std::int64_t written_ = 0;
  std::int64_t followed_ = 0;
  std::string problem_;
  bool damaged_ = false;
};
