#pragma once

// What went wrong with a user base, as a value: the readers return it and
// stop; one place above them (ranking/user_base_end.h) turns it into the
// console line, the log entry and the exit code, the same for every kind.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/dos_errors.h"
#include "userbase/user_base_kind.h"

enum class UserBaseEnd {
  NotOpened,  // missing or unreadable: the call goes on without lists
  Refused,    // there, but cut, foreign, corrupt or locked past the wait: told in words
  Failed,     // a system call failed: a plain fault
  Stopped,    // a stop signal came during a wait
};

struct UserBaseProblem {
  UserBaseEnd End = UserBaseEnd::Failed;
  UserBaseKind Kind = UserBaseKind::Telegard;
  std::string Path;
  std::string What;  // the whole line, "the WWIV user base PATH ...", for Refused
  std::int16_t Fault = DosError::ReadPastEnd;
  int Error = 0;       // errno, where a call failed
  int SqliteCode = 0;  // SQLite's extended code, where SQLite failed
  std::optional<std::int64_t> Record;
};

UserBaseProblem NotOpened(UserBaseKind kind, std::string path, int error);
UserBaseProblem Refused(UserBaseKind kind, std::string path, std::string what,
                        std::int16_t fault = DosError::ReadPastEnd);
UserBaseProblem CallFailed(UserBaseKind kind, std::string path, int error, FileAction action = FileAction::Read);
UserBaseProblem StoppedWaiting(UserBaseKind kind, std::string path);
