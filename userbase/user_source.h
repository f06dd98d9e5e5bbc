#pragma once

// The one seam between the BBS's user base and the ranking: a source hands
// out the users one at a time, in the BBS's own user-number order, whatever
// the package that keeps them. A source only reads: it never writes, creates
// or locks out a file of the BBS.
//
//   std::unique_ptr<UserSource> users = OpenUserBase(choice);  // userbase/user_bases.h
//   do {
//     while (!users->AtEnd()) {
//       ... users->UsersRead() + 1 is the number of the user about to be read,
//       ... users->NextIsLast() whether another can follow
//       const UserEntry& user = users->Next();
//       if (user.Ranked) OfferUser(user.Record);
//     }
//   } while (users->BeganAgain() && ... the users offered forgotten);
//   users->Close();
//   if (users->Problem()) ... end as ranking/user_base_end.h says
//
// A user base that turns out broken, or not of the kind named, stops the
// walk with a problem (userbase/user_base_problem.h): AtEnd is then true.

#include <cstdint>
#include <optional>
#include <utility>

#include "userbase/user_base_problem.h"
#include "userbase/user_record.h"

struct UserEntry {
  std::int32_t UserNumber = 0;  // the BBS's own number of the user
  // What stays with the person when the number passes to another: the
  // first-on time or a permanent id where the format keeps one, else 0.
  std::int64_t Since = 0;
  // False for a user the BBS counts as gone or not a member: deleted,
  // inactive, disabled, a network account.
  bool Ranked = true;
  UserRecord Record;
};

// One user read alone by number, before or between walks.
struct UserLookUp {
  bool Supported = false;         // the source can read one user alone
  std::optional<UserEntry> User;  // none: the walk would hand out no user of that number
};

class UserSource {
 public:
  UserSource() = default;
  UserSource(const UserSource&) = delete;
  UserSource& operator=(const UserSource&) = delete;
  virtual ~UserSource() = default;

  // True when no user is left; reads ahead, so a read failure ends here.
  virtual bool AtEnd() = 0;
  // The next user; call only while AtEnd() is false.
  virtual const UserEntry& Next() = 0;
  // Users handed out so far.
  virtual std::int32_t UsersRead() const = 0;
  // After AtEnd: true when the next user is the last there is. May be false
  // for the last one when the source cannot tell without reading it.
  virtual bool NextIsLast() const = 0;
  // After AtEnd: true when the source has begun again with its first user,
  // since the base changed in a way the walk could not see; the users handed
  // out so far are then to be forgotten. False when the walk is done.
  virtual bool BeganAgain() { return false; }
  // Ends the reading; a failure to let go of the file is a problem.
  virtual void Close() = 0;

  // The user the walk would hand out as `number`, decoded as the walk
  // decodes it, read without moving the walk's place; sources that cannot
  // read one user alone say so.
  virtual UserLookUp UserNumbered(std::int32_t /*number*/) { return {}; }

  // What stopped the open or the walk, when something did.
  const std::optional<UserBaseProblem>& Problem() const { return problem_; }

 protected:
  // The first problem stands: what follows from it says nothing new.
  void Fail(UserBaseProblem problem) {
    if (!problem_) problem_ = std::move(problem);
  }
  bool Failed() const { return problem_.has_value(); }

 private:
  std::optional<UserBaseProblem> problem_;
};
