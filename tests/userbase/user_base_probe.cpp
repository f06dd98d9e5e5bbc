// Walks a user base the way the door does, in a real process, so that its
// ends show in exit codes and PROG_ERR.LOG, and prints every user it hands
// out whole, so that a test can tell which state of the base was read.
//   user_base_probe walk PATH
//       every user of the user base of the kind VALDREK_USERFILE names
//   user_base_probe walk PATH USERS COMMAND [ARGUMENT...]
//       the same, COMMAND run (and waited for) once USERS users are read,
//       as the BBS changing the base under the walk
//   user_base_probe walk-each PATH USERS COMMAND [ARGUMENT...]
//       the same, COMMAND run in every walk: a base that changes under each
// Each user is one line: number, R (ranked) or -, first-on time, the eight
// counts (posts, mail, calls, minutes, uploads, downloads, K up, K down)
// and the name in UTF-8. A walk that begins again says so on a line.

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "door/termination.h"
#include "history/history_settings.h"
#include "platform/cp437.h"
#include "platform/runtime.h"
#include "ranking/user_base_end.h"
#include "session/session.h"
#include "tests/support/fake_clock.h"
#include "userbase/user_bases.h"

namespace {

FakeClock fixedClock({2026, 12, 22}, {13, 45, 7, 0});

void Run(char** command) {
  const pid_t child = fork();
  if (child == 0) {
    execvp(command[0], command);
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  std::printf("ran %s: %d\n", command[0], WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

void Print(const UserEntry& entry) {
  const UserRecord& user = entry.Record;
  const std::string name = user.Utf8Name.Empty() ? Cp437ToUtf8(user.Name.View()) : user.Utf8Name.Str();
  std::printf("%d %c %lld %lld %lld %lld %lld %lld %lld %lld %lld %s\n", entry.UserNumber, entry.Ranked ? 'R' : '-',
              static_cast<long long>(entry.Since), static_cast<long long>(user.MessagesPosted),
              static_cast<long long>(user.PrivateMailPosted), static_cast<long long>(user.Calls),
              static_cast<long long>(user.MinutesOnline), static_cast<long long>(user.Uploads),
              static_cast<long long>(user.Downloads), static_cast<long long>(user.UploadK),
              static_cast<long long>(user.DownloadK), name.c_str());
}

void Walk(const char* path, long changeAfter, char** command, bool eachWalk = false) {
  UserBaseChoice choice = ChosenUserBase(SettledUserBase(std::nullopt, {}), path);
  choice.OfferSysop = HistorySettingsOf({}, {}).RankSysop;
  const std::unique_ptr<UserSource> users = OpenUserBase(choice);
  if (users->Problem() && users->Problem()->End == UserBaseEnd::NotOpened) {
    errno = users->Problem()->Error;
    std::perror("cannot open");
    return;
  }
  EndIfUserBaseFailed(*users);
  bool changed = false;
  do {
    while (!users->AtEnd()) {
      const UserEntry& user = users->Next();
      if (users->Problem()) break;
      Print(user);
      if ((eachWalk || !changed) && users->UsersRead() == changeAfter) {
        changed = true;
        Run(command);
      }
    }
    EndIfUserBaseFailed(*users);
  } while (users->BeganAgain() && std::printf("began again\n") > 0);
  EndIfUserBaseFailed(*users);
  users->Close();
  EndIfUserBaseFailed(*users);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view scenario = argc >= 3 ? argv[1] : "";
  if (scenario != "walk" && scenario != "walk-each") return 2;
  std::setvbuf(stdout, nullptr, _IONBF, 0);  // in order with the console report
  UseClock(fixedClock);
  InstallRunTimeSignals();
  SetToolkitDefaults();
  Session.UserExitHook = WriteTerminationReport;
  if (argc == 3) Walk(argv[2], -1, nullptr);
  if (argc >= 5) Walk(argv[2], std::atol(argv[3]), argv + 4, scenario == "walk-each");
  EndProgram(ExitReason::Normal);
}
