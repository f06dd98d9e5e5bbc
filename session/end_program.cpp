#include "session/end_program.h"

#include "platform/release.h"
#include "platform/runtime.h"
#include "session/session.h"

void EndProgram(ExitReason reason) { Halt(static_cast<std::int16_t>(reason)); }

void ToolkitExitProc() {
  // The line stays initialised for the BBS; only its pending output goes out.
  ReleasePlatform();
  Session.UserExitHook();
}
