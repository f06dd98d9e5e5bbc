#include "door/session.h"
#include "door/termination.h"
#include "platform/runtime.h"

int main() {
  InstallRunTimeSignals();
  SetToolkitDefaults();
  Session.UserExitHook = WriteTerminationReport;
  EndProgram(ExitReason::Normal);
}
