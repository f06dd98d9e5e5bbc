/*
 * Reads a user source to its end into copies that outlive it, then closes it.
 */
#include "tests/userbase/record_bytes.h"

std::vector<Walked> WalkSource(UserSource& users) {
  std::vector<Walked> walked;
  while (!users.AtEnd()) {
    const UserEntry& user = users.Next();
    walked.push_back({user.UserNumber, user.Record.Name.Str(), user.Ranked, user.Since, user.Record});
  }
  users.Close();
  return walked;
}
