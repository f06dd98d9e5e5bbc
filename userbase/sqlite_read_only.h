#pragma once

// An SQLite database of a running BBS, opened to be read and nothing else:
// no file beside it is ever created, written or deleted, whoever the reader
// is and whatever the directory's mode. How it is opened follows from the
// files there:
//
//   DB, DB-wal, DB-shm   the live way (mode=ro): SQLite's shared locks and
//                        the write-ahead log, the -shm opened read-only
//   DB alone, WAL mode   immutable=1: no -wal or -shm to read, and opening
//                        the live way would create them; checked again after
//                        the read, which is made again the live way should
//                        the BBS have started meanwhile
//   DB alone, rollback   the live way, which takes the shared lock and
//                        creates nothing
//   DB, DB-wal, no -shm  an error: reading would need a new -shm, and
//                        immutable=1 would leave out what the log holds
//
// Beneath SQLite a VFS of the door's own opens every file of the database
// read-only, never creates one and deletes none.
//
//   ReadOnlyDatabase database(UserBaseKind::Enigma, "the ENiGMA user base");
//   if (auto problem = database.Open(path)) { missing, unreadable or refused }
//   ... BEGIN, statements on database.Connection(), COMMIT ...
//   database.Close();
//   if (database.ChangedUnseen()) { read it all again: Open(path) once more }

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "userbase/sqlite_calls.h"
#include "userbase/user_base_problem.h"

struct sqlite3;

class ReadOnlyDatabase {
 public:
  // `called` names the kind of database for messages: "the ENiGMA user base".
  ReadOnlyDatabase(UserBaseKind kind, std::string called) : kind_(kind), called_(std::move(called)) {}
  ReadOnlyDatabase(const ReadOnlyDatabase&) = delete;
  ReadOnlyDatabase& operator=(const ReadOnlyDatabase&) = delete;
  ~ReadOnlyDatabase();

  // Opens the database at the DOS path (found whatever its case), waiting a
  // few seconds at most wherever the BBS holds it locked. The problem for a
  // file that is missing, a directory or unreadable (NotOpened), one that is
  // no SQLite database, or a state SQLite cannot read without creating a file.
  std::optional<UserBaseProblem> Open(std::string_view dosPath);

  sqlite3* Connection() const { return connection_; }

  // "the ENiGMA user base /bbs/db/user.sqlite3", for messages.
  const std::string& Called() const { return calledWithPath_; }

  // The connection's last error with `what` after it: 100 for a file that is
  // damaged or of another kind, 5 (access denied) for one locked past the
  // wait or that cannot be opened, the read error's own number for a failed
  // read; a stop signal during the lock wait is Stopped.
  UserBaseProblem Failure(std::string_view what = {}) const;

  // Lets go of the file; the problem when it cannot.
  std::optional<UserBaseProblem> Close();

  // After Close: true when the read may have missed a change: it was made
  // with immutable=1 and meanwhile a -wal appeared or the file changed.
  bool ChangedUnseen() const;

  // Seconds the reader waits for a lock the BBS holds.
  static constexpr int BusySeconds = 3;

 private:
  UserBaseProblem FileProblem(std::string_view what, std::int16_t fault) const;
  void CloseQuietly();

  UserBaseKind kind_;
  std::string called_;
  std::string givenPath_;  // as given, for the problem's path
  std::string calledWithPath_;
  std::string path_;  // the file itself, symbolic links resolved, as SQLite names its -wal
  sqlite3* connection_ = nullptr;
  SqliteLockWait lockWait_{std::chrono::seconds(BusySeconds)};
  bool immutable_ = false;
  struct stat opened_ {};  // the file as it was opened
};
