#include "platform/retry.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

namespace {

// A call that fails with each errno of the script in turn, then succeeds.
struct ScriptedCall {
  std::vector<int> Errors;
  int Calls = 0;
  int operator()() {
    const std::size_t at = static_cast<std::size_t>(Calls++);
    if (at < Errors.size()) {
      errno = Errors[at];
      return -1;
    }
    return 7;
  }
};

TEST(Retried, MakesTheCallAgainAfterASignalOrABusyMoment) {
  struct Case {
    std::vector<int> Errors;
    int Result;
    int Calls;
  } cases[] = {
      {{}, 7, 1},     {{EINTR}, 7, 2},          {{EAGAIN}, 7, 2}, {{EINTR, EAGAIN, EINTR, EINTR}, 7, 5},
      {{EIO}, -1, 1}, {{EINTR, ENOSPC}, -1, 2},
  };
  for (const Case& c : cases) {
    ScriptedCall call{c.Errors};
    EXPECT_EQ(Retried([&] { return call(); }), c.Result) << c.Errors.size();
    EXPECT_EQ(call.Calls, c.Calls) << c.Errors.size();
  }
}

TEST(Retried, GivesUpOnAFileThatStaysBusy) {
  ScriptedCall call{std::vector<int>(retry::BusyTries + 1, EAGAIN)};
  EXPECT_EQ(Retried([&] { return call(); }), -1);
  EXPECT_EQ(errno, EAGAIN);
  EXPECT_EQ(call.Calls, retry::BusyTries);
  // Signals in between do not count as busy tries.
  ScriptedCall interrupted{{EINTR, EAGAIN, EINTR, EAGAIN}};
  EXPECT_EQ(Retried([&] { return interrupted(); }), 7);
}

}  // namespace
