/*
 * Turns what a user source hands out into values that tests can compare and print, walking the
 * source to its end and closing it before the users are returned.
 */
#include "tests/userbase/record_bytes.h"

Walked WalkedOf(const UserEntry& user) {
  return {user.UserNumber, user.Record.Name.Str(), user.Ranked, user.Since, user.Record};
}

std::ostream& operator<<(std::ostream& out, const Walked& user) {
  return out << user.Number << " " << user.Name << (user.Ranked ? "" : " (gone)") << " posts "
             << user.Record.MessagesPosted;
}

std::vector<Walked> WalkSource(UserSource& users) {
  std::vector<Walked> walked;
  while (!users.AtEnd()) {
    walked.push_back(WalkedOf(users.Next()));
  }
  users.Close();
  return walked;
}
