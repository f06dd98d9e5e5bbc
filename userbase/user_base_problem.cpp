#include "userbase/user_base_problem.h"

#include "door/termination.h"
#include "platform/console.h"
#include "platform/runtime.h"

namespace {

std::string lastProblem;
bool quiet = false;

}  // namespace

void FailUserBase(const std::string& problem, std::int16_t fault) {
  lastProblem = problem;
  if (!quiet) ConsoleLineUnchecked("valdrek: " + problem);
  LogWithNextFault(problem);
  RunError(fault);
}

const std::string& LastUserBaseProblem() { return lastProblem; }

void KeepUserBaseProblemsQuiet() { quiet = true; }

std::string UserBaseCalled(const UserBaseChoice& choice) {
  if (choice.Kind == UserBaseKind::Telegard || choice.Kind == UserBaseKind::Telegard2) {
    return "the user file " + choice.Path;
  }
  return "the " + std::string(PackageNameOf(choice.Kind)) + " user base " + choice.Path;
}
