/*
 * Builds the problem values that describe how a user base failed, one function for each
 * UserBaseEnd, with the errno or the fault code already translated so that whoever reports it
 * needs no system call.
 */
#include "userbase/user_base_problem.h"

#include <utility>

namespace {

// What is not set here keeps the struct's defaults: Fault ReadPastEnd, Error 0, no Record.
UserBaseProblem Named(UserBaseEnd end, UserBaseKind kind, std::string path) {
  UserBaseProblem problem;
  problem.End = end;
  problem.Kind = kind;
  problem.Path = std::move(path);
  return problem;
}

}  // namespace

// The errno comes as an argument, so the caller must save it before another call changes it.
UserBaseProblem NotOpened(UserBaseKind kind, std::string path, int error) {
  UserBaseProblem problem = Named(UserBaseEnd::NotOpened, kind, std::move(path));
  problem.Fault = DosCodeFromErrno(error, FileAction::Open);
  problem.Error = error;
  return problem;
}

UserBaseProblem Refused(UserBaseKind kind, std::string path, std::string what, std::int16_t fault) {
  UserBaseProblem problem = Named(UserBaseEnd::Refused, kind, std::move(path));
  problem.What = std::move(what);
  problem.Fault = fault;
  return problem;
}

UserBaseProblem CallFailed(UserBaseKind kind, std::string path, int error, FileAction action) {
  UserBaseProblem problem = Named(UserBaseEnd::Failed, kind, std::move(path));
  problem.Fault = DosCodeFromErrno(error, action);
  problem.Error = error;
  return problem;
}

UserBaseProblem StoppedWaiting(UserBaseKind kind, std::string path) {
  UserBaseProblem problem = Named(UserBaseEnd::Stopped, kind, std::move(path));
  // Without this the default, ReadPastEnd, would report a stop as a damaged file.
  problem.Fault = DosError::Break;
  return problem;
}
