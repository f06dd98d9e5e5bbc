#pragma once

// ENiGMA½'s user database, db/user.sqlite3, read beside the running BBS:
// opened read-only (userbase/sqlite_read_only.h), the users and the
// properties the door ranks read in one pass, in one read transaction, so
// that they are one snapshot however ENiGMA writes meanwhile. The users come
// in the order of their ids; id 1, the sysop, is left out unless offered.
//
//   EnigmaUserBase users;
//   if (!users.Open(path)) { users.Problem() says why }
//   ... then as any UserSource (userbase/user_source.h)

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "userbase/sqlite_read_only.h"
#include "userbase/user_source.h"

// The walk's two queries, stepped side by side: the users by id, and only
// the properties ranked (never a password's), by user.
std::string_view EnigmaUsersQuery();
std::string EnigmaPropertiesQuery();

class EnigmaUserBase final : public UserSource {
 public:
  EnigmaUserBase();
  ~EnigmaUserBase() override;

  // False, with the problem, for a file that is missing or cannot be
  // opened, or that is not an ENiGMA user database.
  bool Open(std::string_view dosPath, bool offerSysop = false);

  // Reads the next user ahead, so a database error stops the walk here.
  bool AtEnd() override;
  const UserEntry& Next() override;
  std::int32_t UsersRead() const override { return usersRead_; }
  bool NextIsLast() const override { return ahead_ && !userRow_; }
  void Close() override;
  bool BeganAgain() override;
  // In the walk's own snapshot: what the walk will meet at that id.
  UserLookUp UserNumbered(std::int32_t number) override;

 private:
  void Begin();
  void FailReading(std::string_view what = {});
  bool Step(sqlite3_stmt* statement);
  bool StepUsers();
  void ReadUserAhead();
  void Finish();
  void Finalize();

  ReadOnlyDatabase database_;
  std::string dosPath_;
  bool offerSysop_ = false;
  sqlite3_stmt* users_ = nullptr;
  sqlite3_stmt* properties_ = nullptr;
  bool userRow_ = false;      // users_ is on a row not yet read
  bool propertyRow_ = false;  // properties_ is on a row not yet used
  bool ahead_ = false;        // entry_ is the next user
  bool finished_ = false;
  int readings_ = 0;
  std::int32_t usersRead_ = 0;
  UserEntry entry_;
};
