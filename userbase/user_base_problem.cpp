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
