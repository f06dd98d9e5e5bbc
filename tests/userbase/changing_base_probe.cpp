// Walks a user base while it changes, the way a BBS changes it beside the
// door, so that the walk's ends show in a real process.
//   changing_base_probe KIND PATH USERS HOW AFTER [RECORD]
// walks the base of KIND (a VALDREK_USERFILE name) at PATH and, once USERS
// users are read, turns it into the file AFTER:
//   append    the bytes AFTER has past PATH's end are appended
//   truncate  PATH is cut to AFTER's size
//   rewrite   record RECORD of AFTER is written over PATH's, in place
//   rename    AFTER is renamed over PATH
// Prints "NUMBER NAME POSTS" for every user handed out ("-" after the
// posts for one not ranked), "began again" before a walk made again, then
// the termination report.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "door/termination.h"
#include "platform/runtime.h"
#include "ranking/user_base_end.h"
#include "session/session.h"
#include "tests/support/fake_clock.h"
#include "userbase/user_bases.h"

namespace {

FakeClock fixedClock({2026, 12, 22}, {13, 45, 7, 0});

std::string Contents(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Change(std::string_view how, const char* path, const char* after, std::size_t recordSize, long record) {
  const std::string bytes = Contents(after);
  if (how == "rename") return rename(after, path) == 0;
  if (how == "truncate") return truncate(path, static_cast<off_t>(bytes.size())) == 0;
  const int descriptor = open(path, O_WRONLY | O_CLOEXEC);
  if (descriptor < 0) return false;
  bool done = false;
  if (how == "append") {
    const off_t end = lseek(descriptor, 0, SEEK_END);
    const std::string tail = bytes.substr(static_cast<std::size_t>(end));
    done = pwrite(descriptor, tail.data(), tail.size(), end) == static_cast<ssize_t>(tail.size());
  } else if (how == "rewrite") {
    const auto offset = static_cast<std::size_t>(record) * recordSize;
    done = pwrite(descriptor, bytes.data() + offset, recordSize, static_cast<off_t>(offset)) ==
           static_cast<ssize_t>(recordSize);
  }
  close(descriptor);
  return done;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) return 2;
  std::setvbuf(stdout, nullptr, _IONBF, 0);  // in order with the console report
  UseClock(fixedClock);
  InstallRunTimeSignals();
  SetToolkitDefaults();
  Session.UserExitHook = WriteTerminationReport;
  const std::optional<UserBaseKind> kind = UserBaseKindNamed(argv[1]);
  const char* path = argv[2];
  const long changeAfter = std::atol(argv[3]);
  const std::size_t recordSize = kind == UserBaseKind::Wwiv ? 1024 : 1536;
  const std::unique_ptr<UserSource> users = OpenUserBase({kind.value_or(UserBaseKind::Telegard), path});
  if (users->Problem() && users->Problem()->End == UserBaseEnd::NotOpened) {
    std::printf("cannot open\n");
    return 1;
  }
  EndIfUserBaseFailed(*users);
  bool changed = false;
  do {
    while (!users->AtEnd()) {
      if (!changed && users->UsersRead() == changeAfter) {
        changed = true;
        if (!Change(argv[4], path, argv[5], recordSize, argc > 6 ? std::atol(argv[6]) : 0)) std::perror("change");
      }
      const UserEntry& user = users->Next();
      if (users->Problem()) break;
      std::printf("%d %s %lld%s\n", user.UserNumber, user.Record.Name.Str().c_str(),
                  static_cast<long long>(user.Record.MessagesPosted), user.Ranked ? "" : " -");
    }
    EndIfUserBaseFailed(*users);
  } while (users->BeganAgain() && std::printf("began again\n") > 0);
  EndIfUserBaseFailed(*users);
  users->Close();
  EndIfUserBaseFailed(*users);
  EndProgram(ExitReason::Normal);
}
