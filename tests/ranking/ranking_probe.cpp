// Runs one piece of the ranking engine the way the door runs it, so that its
// ends (exit codes, log entries) are tested through a real process.
//   ranking_probe walk PATH   lists every user of the user base, of the
//                             kind VALDREK_USERFILE names
//   ranking_probe walk PATH USERS BYTES
//                             the same, the file cut to BYTES once USERS
//                             users are read, as a purge by the BBS would;
//                             "began again" after the users when the
//                             source saw the change
//   ranking_probe config      reads Valdrek.cfg and shows what it holds

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "door/termination.h"
#include "platform/runtime.h"
#include "ranking/stats_config.h"
#include "ranking/user_base_end.h"
#include "session/session.h"
#include "tests/support/fake_clock.h"
#include "userbase/user_bases.h"

namespace {

FakeClock fixedClock({2026, 12, 22}, {13, 45, 7, 0});

struct Cut {
  long AfterUsers = -1;  // none
  off_t Size = 0;
};

void Walk(const char* path, Cut cut = {}) {
  const std::unique_ptr<UserSource> users = OpenUserBase(ChosenUserBase(SettledUserBase(std::nullopt, {}), path));
  if (users->Problem() && users->Problem()->End == UserBaseEnd::NotOpened) {
    std::printf("cannot open\n");
    return;
  }
  EndIfUserBaseFailed(*users);
  while (!users->AtEnd()) {
    if (users->UsersRead() == cut.AfterUsers && truncate(path, cut.Size) != 0) std::perror("truncate");
    const UserEntry& user = users->Next();
    if (users->Problem()) break;
    std::printf("%d %s%s\n", users->UsersRead(), user.Record.Name.Str().c_str(), user.Ranked ? "" : " (deleted)");
  }
  EndIfUserBaseFailed(*users);
  if (users->BeganAgain()) std::printf("began again\n");
  EndIfUserBaseFailed(*users);
  users->Close();
  EndIfUserBaseFailed(*users);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string_view scenario = argv[1];
  std::setvbuf(stdout, nullptr, _IONBF, 0);  // in order with the console report
  UseClock(fixedClock);
  InstallRunTimeSignals();
  SetToolkitDefaults();
  Session.UserExitHook = WriteTerminationReport;

  if (scenario == "walk" && argc == 3) Walk(argv[2]);
  if (scenario == "walk" && argc == 5) Walk(argv[2], {std::atol(argv[3]), std::atol(argv[4])});
  if (scenario == "config") {
    ReadStatsConfig();
    std::printf("[%s] [%s]\n", Config.BbsName.Str().c_str(), Config.UserFilePath.c_str());
  }
  EndProgram(ExitReason::Normal);
}
