/*
 * Works out how much each requested user's counters grew per day, from an SQLite history opened
 * for reading only. ReadDailyCounts takes the latest snapshot's day to fix how many days are
 * whole, then runs one prepared query for each user. RowsOf collects that person's rows and
 * GrowthByDay turns them into daily differences. The first failure stops the read, and the counts
 * may then hold only some of the users.
 */
#include "history/daily_counts.h"

#include <sqlite3.h>

#include <algorithm>

#include "history/history_rows.h"
#include "platform/files.h"

namespace {

// Closes what it holds whichever way the read ends.
struct Reading {
  sqlite3* Connection = nullptr;
  sqlite3_stmt* Rows = nullptr;
  ~Reading() {
    // The statement goes first, since sqlite3_close refuses a connection that still has one; both
    // calls accept null.
    sqlite3_finalize(Rows);
    sqlite3_close(Connection);
  }
};

// The person's rows, oldest first.
bool RowsOf(sqlite3_stmt* rows, const FollowedUser& user, std::vector<DayCounters>& kept) {
  kept.clear();
  sqlite3_bind_int64(rows, 1, user.Number);
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(rows)) == SQLITE_ROW) {
    if (sqlite3_column_int64(rows, 1) != user.Person) continue;
    DayCounters row;
    if (!ReadDayCounters(rows, 0, 2, INT32_MAX, row)) {
      sqlite3_reset(rows);
      return false;
    }
    kept.push_back(row);
  }
  // The reset repeats the error of a failed step and readies the statement for the next user's
  // number.
  return sqlite3_reset(rows) == SQLITE_OK && step == SQLITE_DONE;
}

// Walks rows and days together, so the rows must be in day order. With rows of day 10 (value 5)
// and day 12 (value 9), first 10 and 3 days, the growth is 0, 4, 0.
std::vector<Counters> GrowthByDay(const std::vector<DayCounters>& rows, std::int32_t first, std::int32_t days) {
  std::vector<Counters> growth(static_cast<std::size_t>(days));
  std::size_t at = 0;  // rows before `at` are on or before the day walked
  const auto latestBy = [&](std::int32_t day) -> const DayCounters* {
    while (at < rows.size() && rows[at].Day <= day) ++at;
    return at == 0 ? nullptr : &rows[at - 1];
  };
  const DayCounters* start = latestBy(first);
  for (std::int32_t day = 0; day < days; ++day) {
    const DayCounters* end = latestBy(first + day + 1);
    // Once start is set, end is too, because `at` never moves back. Without a start the day stays
    // 0, so the total in a first row is not taken for growth.
    if (start != nullptr) {
      for (std::size_t counter = 0; counter < growth[0].size(); ++counter) {
        const std::int64_t from = start->Values[counter];
        const std::int64_t to = end->Values[counter];
        // Exact in unsigned arithmetic; a garbled counter must not overflow.
        const std::uint64_t grown = static_cast<std::uint64_t>(to) - static_cast<std::uint64_t>(from);
        growth[static_cast<std::size_t>(day)][counter] = to <= from          ? 0
                                                         : grown > INT64_MAX ? INT64_MAX
                                                                             : static_cast<std::int64_t>(grown);
      }
    }
    start = end;
  }
  return growth;
}

}  // namespace

bool ReadDailyCounts(const std::string& dosPath, std::span<const FollowedUser> users, std::int32_t first,
                     DailyCounts& counts, std::string& problem) {
  counts = {first, 0, {}};
  Reading reading;
  const auto fail = [&] {
    problem = dosPath + ": " + (reading.Connection ? sqlite3_errmsg(reading.Connection) : "out of memory");
    return false;
  };
  const std::string path = ResolveDosPath(dosPath);
  // Inside one transaction, both queries below see the same state of the history.
  if (sqlite3_open_v2(path.c_str(), &reading.Connection, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
          SQLITE_OK ||
      sqlite3_exec(reading.Connection, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) {
    return fail();
  }
  sqlite3_stmt* last = nullptr;
  if (sqlite3_prepare_v2(reading.Connection, "SELECT max(day) FROM snapshots", -1, &last, nullptr) != SQLITE_OK) {
    return fail();
  }
  // max() over an empty table still gives a row, holding NULL; the day then falls back to first,
  // which makes Days 0.
  const bool found = sqlite3_step(last) == SQLITE_ROW && sqlite3_column_type(last, 0) != SQLITE_NULL;
  const std::int64_t lastSnapshot = found ? sqlite3_column_int64(last, 0) : first;
  // Finalizing returns the error of a failed step, which would otherwise pass for an empty
  // history.
  if (sqlite3_finalize(last) != SQLITE_OK) return fail();
  counts.Days = static_cast<std::int32_t>(std::clamp<std::int64_t>(lastSnapshot - first, 0, INT32_MAX));
  if (sqlite3_prepare_v2(reading.Connection, "SELECT day, person, counters FROM counts WHERE user = ?1 ORDER BY day",
                         -1, &reading.Rows, nullptr) != SQLITE_OK) {
    return fail();
  }
  std::vector<DayCounters> rows;
  for (const FollowedUser& user : users) {
    if (counts.Users.contains(user)) continue;
    if (!RowsOf(reading.Rows, user, rows)) {
      // With no SQLite error pending, RowsOf failed because of what a row holds.
      if (sqlite3_errcode(reading.Connection) != SQLITE_OK) return fail();
      problem = dosPath + " is damaged: a row of user " + std::to_string(user.Number) + " makes no sense";
      return false;
    }
    counts.Users.emplace(user, GrowthByDay(rows, first, counts.Days));
  }
  return true;
}
