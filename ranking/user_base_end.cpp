#include "ranking/user_base_end.h"

#include "door/termination.h"
#include "platform/console.h"
#include "platform/runtime.h"

void EndOnUserBaseProblem(const UserBaseProblem& problem) {
  // A stop that came meanwhile is the end, whatever the base did.
  ActOnStopSignal();
  if (problem.End == UserBaseEnd::Refused) {
    ConsoleLineUnchecked("valdrek: " + problem.What);
    LogWithNextFault(problem.What);
  }
  RunError(problem.End == UserBaseEnd::Stopped ? DosError::Break : problem.Fault);
}

void EndIfUserBaseFailed(const UserSource& users) {
  if (users.Problem()) EndOnUserBaseProblem(*users.Problem());
}
