#include "terminal/input.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "localscreen/local_console.h"
#include "platform/runtime.h"
#include "screen/video.h"
#include "session/format.h"
#include "session/session.h"
#include "terminal/output.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_waiter.h"
#include "tests/support/screen_cells.h"
#include "tests/support/scripted_fossil.h"

namespace {

constexpr std::uint8_t F3[] = {0, 0x3D};
constexpr std::uint8_t F10[] = {0, 0x44};
constexpr std::uint8_t AltD[] = {0, 0x20};
constexpr std::uint8_t CursorUp[] = {0, 0x48};

// Notes the time of every bell the caller is sent, then passes the call on.
class BellClock final : public FossilDriver {
 public:
  explicit BellClock(ScriptedFossil& driver) : driver_(driver) {}
  void Interrupt14(FossilRegisters& registers) override {
    if (registers.AH() == FossilFunction::Transmit && registers.AL() == 7) Bells += ' ' + TimeText().Str();
    driver_.Interrupt14(registers);
  }
  FossilWaitSet WaitDescriptors(std::uint16_t port) override { return driver_.WaitDescriptors(port); }
  std::string Bells;

 private:
  ScriptedFossil& driver_;
};

class SessionClock;
SessionClock* running = nullptr;

// A remote session with an hour left, a scripted line and the fake wait. An
// end runs the exit path with a hook that tells on standard error when the
// bells rang, when the end came and what pauses went before it; the exit
// code is the reason.
class SessionClock : public ::testing::Test {
 protected:
  void SetUp() override {
    running = this;
    UseClock(clock_);
    UseWaiter(waiter_);
    SetToolkitDefaults();
    DetectVideo();
    ResetLocalConsole();
    InstallFossilDriver(bells_);
    Session.LocalMode = false;
    Session.MinutesLeft = 60;
    Session.UserExitHook = TellEnd;
    waiter_.AfterWait = [this] { RunDueActions(); };
  }
  void TearDown() override {
    RemoveFossilDriver();
    UseSystemWaiter();
    UseSystemClock();
    running = nullptr;
  }

  static void TellEnd() {
    std::string pauses;
    for (const int pause : running->waiter_.Pauses) pauses += ' ' + std::to_string(pause);
    std::fprintf(stderr, "bells%s ended %s pauses%s\n", running->bells_.Bells.c_str(), TimeText().Str().c_str(),
                 pauses.c_str());
  }

  // The action runs after the first wait that reaches the time.
  void When(TimeOfDay at, std::function<void()> action) { actions_.push_back({at, std::move(action), false}); }

  template <std::size_t Count>
  void Press(const std::uint8_t (&codes)[Count]) {
    waiter_.Keys.insert(waiter_.Keys.end(), codes, codes + Count);
  }

  FakeClock clock_{{2026, 12, 22}, {13, 45, 7, 0}};
  FakeWaiter waiter_{clock_};
  ScriptedFossil driver_;
  BellClock bells_{driver_};

 private:
  struct Action {
    TimeOfDay At;
    std::function<void()> Run;
    bool Done;
  };
  static int SecondOfDay(TimeOfDay time) { return (time.Hour * 60 + time.Minute) * 60 + time.Second; }
  void RunDueActions() {
    for (Action& action : actions_) {
      if (!action.Done && SecondOfDay(clock_.Time()) >= SecondOfDay(action.At)) {
        action.Done = true;
        action.Run();
      }
    }
  }
  std::vector<Action> actions_;
};

using SessionClockDeathTest = SessionClock;

TEST_F(SessionClockDeathTest, TheTimeLimitEndsTheSessionAtTheFirstTick) {
  for (const int minutes : {1, 0, -32768}) {
    Session.MinutesLeft = static_cast<std::int16_t>(minutes);
    EXPECT_EXIT(TimerTick(), ::testing::ExitedWithCode(2), "ended 13:45:07") << minutes;
  }
}

TEST_F(SessionClockDeathTest, AtMidnightTheFirstTickCountsNoMinute) {
  clock_.SetTime({0, 0, 30, 0});
  Session.MinutesLeft = 1;
  TimerTick();
  EXPECT_EQ(Session.MinutesLeft, 1);
  clock_.SetTime({0, 1, 0, 0});
  EXPECT_EXIT(TimerTick(), ::testing::ExitedWithCode(2), "ended 00:01:00");
}

TEST_F(SessionClockDeathTest, SilenceRingsOnceThenThreeTimesPausesAndEnds) {
  EXPECT_EXIT(GetKey(), ::testing::ExitedWithCode(3),
              "bells 13:49:00 13:50:00 13:50:00 13:50:00 ended 13:50:01 pauses 1000\n");
}

TEST_F(SessionClockDeathTest, ASysopKeyStartsTheIdleCountAgain) {
  When({13, 48, 30, 0}, [this] { Press(F3); });
  EXPECT_EXIT(GetKey(), ::testing::ExitedWithCode(3),
              "bells 13:52:00 13:53:00 13:53:00 13:53:00 ended 13:53:01 pauses 1000\n");
}

TEST_F(SessionClockDeathTest, ACallersKeyStartsTheNextWaitsCountAgain) {
  When({13, 47, 30, 0}, [this] { driver_.Input.push_back('k'); });
  EXPECT_EXIT(
      {
        if (GetKey() != 'k') _exit(50);
        clock_.SetTime({13, 49, 20, 0});
        GetKey();
      },
      ::testing::ExitedWithCode(3), "bells 13:53:00 13:54:00 13:54:00 13:54:00 ended 13:54:01 pauses 1000\n");
}

TEST_F(SessionClockDeathTest, LosingTheLineEndsTheSession) {
  When({13, 46, 2, 0}, [this] { driver_.Carrier = false; });
  EXPECT_EXIT(GetKey(), ::testing::ExitedWithCode(1), "ended 13:46:05");
  // While writing: at the tick before the text, so nothing of it goes out.
  driver_.Carrier = false;
  EXPECT_EXIT(
      {
        SendText(OnBlack, White, Steady, "never sent");
        _exit(50);
      },
      ::testing::ExitedWithCode(1), "ended 13:45:07");
}

// A write that fails as the wait flushes (a reset connection, an I/O error)
// loses the line there; the call ends at once rather than after a sleep on
// a line that may never wake the door.
TEST_F(SessionClockDeathTest, ALineLostInTheFlushBeforeTheWaitEndsTheSessionWithoutASleep) {
  class LostInTheFlush final : public FossilDriver {
   public:
    explicit LostInTheFlush(ScriptedFossil& driver) : driver_(driver) {}
    void Interrupt14(FossilRegisters& registers) override {
      if (registers.AH() == FossilFunction::FlushOutput) driver_.Carrier = false;
      driver_.Interrupt14(registers);
    }
    FossilWaitSet WaitDescriptors(std::uint16_t port) override { return driver_.WaitDescriptors(port); }

   private:
    ScriptedFossil& driver_;
  } lost(driver_);
  InstallFossilDriver(lost);
  EXPECT_EXIT(GetKey(), ::testing::ExitedWithCode(1), "ended 13:45:07 pauses\n");
}

TEST_F(SessionClockDeathTest, SignalsEndTheSessionAtTheNextTick) {
  // A stop signal is the run-time's break, fault 255.
  EXPECT_EXIT(
      {
        InstallRunTimeSignals();
        raise(SIGTERM);
        TimerTick();
      },
      ::testing::ExitedWithCode(255), "ended");
  // A hang-up means the sysop's terminal went too: it ends even a local session.
  Session.LocalMode = true;
  EXPECT_EXIT(
      {
        InstallRunTimeSignals();
        raise(SIGHUP);
        TimerTick();
      },
      ::testing::ExitedWithCode(1), "ended");
}

TEST_F(SessionClockDeathTest, ALocalSessionEndsWhenNoLocalKeyCanComeAnyMore) {
  Session.LocalMode = true;
  waiter_.KeyboardGone = true;
  EXPECT_EXIT(GetKey(), ::testing::ExitedWithCode(1), "ended 13:45:07");
  // A remote session goes on with its caller.
  Session.LocalMode = false;
  When({13, 45, 20, 0}, [this] { driver_.Input.push_back('r'); });
  EXPECT_EQ(GetKey(), 'r');
}

TEST_F(SessionClock, SysopKeysAreHandledInsideTheWait) {
  struct Case {
    const char* Name;
    bool LocalMode;
    bool SnoopAfterAltD;
  } cases[] = {{"local", true, true}, {"remote", false, false}};
  for (const Case& c : cases) {
    SetToolkitDefaults();
    Session.UserExitHook = TellEnd;
    Session.LocalMode = c.LocalMode;
    Session.MinutesLeft = 60;
    Session.StatusLineOn = true;
    Press(F3);
    Press(CursorUp);  // any other two-code key is ignored
    Press(AltD);
    waiter_.Keys.push_back('x');
    EXPECT_EQ(GetKey(), 'x') << c.Name;
    EXPECT_EQ(Session.StatusPage, 3) << c.Name;
    EXPECT_TRUE(Session.StatusLineOn) << c.Name;
    EXPECT_EQ(Session.Snoop, c.SnoopAfterAltD) << c.Name;
    // Alt-D redrew the bar at once, so page 3 shows the new Snoop.
    EXPECT_NE(ScreenRow(25).find(c.SnoopAfterAltD ? "[Snoop ON]" : "[Snoop OFF]"), std::string::npos) << c.Name;

    Press(F10);
    waiter_.Keys.push_back('y');
    EXPECT_EQ(GetKey(), 'y') << c.Name;
    EXPECT_FALSE(Session.StatusLineOn) << c.Name;
    EXPECT_EQ(ScreenRow(24), std::string(80, ' ')) << c.Name;
    EXPECT_EQ(ColourTextScreen[23 * 80].Attribute, 0x07) << c.Name;

    // Alt-D draws the bar even while it is hidden.
    Press(AltD);
    waiter_.Keys.push_back('z');
    EXPECT_EQ(GetKey(), 'z') << c.Name;
    EXPECT_TRUE(Session.Snoop) << c.Name;
    EXPECT_EQ(ColourTextScreen[23 * 80].Attribute, 0x70) << c.Name;
    EXPECT_FALSE(Session.StatusLineOn) << c.Name;
  }
}

TEST_F(SessionClock, TheLocalKeyWinsATieAndACallersZeroIsAKey) {
  waiter_.Keys.push_back('l');
  driver_.Input = {'c', 0};
  EXPECT_EQ(GetKey(), 'l');
  EXPECT_EQ(GetKey(), 'c');
  EXPECT_EQ(GetKey(), 0);
  EXPECT_TRUE(waiter_.Waits.empty());
}

TEST_F(SessionClock, ALocalSessionNeverAsksTheLine) {
  Session.LocalMode = true;
  driver_.Carrier = false;
  driver_.Input = {'c'};
  When({13, 45, 30, 0}, [this] { waiter_.Keys.push_back('k'); });
  EXPECT_EQ(GetKey(), 'k');
  EXPECT_TRUE(driver_.Calls.empty());
}

TEST_F(SessionClock, EachTurnFlushesThenSleepsUntilTheNextFiveSecondStep) {
  clock_.SetTime({13, 45, 7, 40});
  When({13, 45, 20, 0}, [this] { driver_.Input.push_back('r'); });
  EXPECT_EQ(GetKey(), 'r');
  EXPECT_EQ(waiter_.Waits, (std::vector<int>{2600, 5000, 5000}));
  std::size_t flushes = 0;
  for (const std::uint8_t function : driver_.Functions()) flushes += function == FossilFunction::FlushOutput;
  EXPECT_EQ(flushes, 3u);
}

// Passes every call on; the first flush takes so long that the clock moves on to `after`.
class SlowFirstFlush final : public FossilDriver {
 public:
  SlowFirstFlush(FossilDriver& driver, FakeClock& clock, TimeOfDay after)
      : driver_(driver), clock_(clock), after_(after) {}
  void Interrupt14(FossilRegisters& registers) override {
    if (registers.AH() == FossilFunction::FlushOutput && !flushed_) {
      flushed_ = true;
      clock_.SetTime(after_);
    }
    driver_.Interrupt14(registers);
  }
  FossilWaitSet WaitDescriptors(std::uint16_t port) override { return driver_.WaitDescriptors(port); }

 private:
  FossilDriver& driver_;
  FakeClock& clock_;
  TimeOfDay after_;
  bool flushed_ = false;
};

TEST_F(SessionClock, AStepThatBeginsBetweenTheTickAndTheSleepIsNotSleptThrough) {
  clock_.SetTime({13, 45, 9, 99});
  SlowFirstFlush slow(bells_, clock_, {13, 45, 10, 0});
  InstallFossilDriver(slow);
  When({13, 45, 20, 0}, [this] { driver_.Input.push_back('r'); });
  EXPECT_EQ(GetKey(), 'r');
  // The tick read 13:45:09.99, so the first sleep ends at the step of 13:45:10.
  EXPECT_EQ(waiter_.Waits, (std::vector<int>{10, 4990, 5000}));
}

TEST_F(SessionClock, TheStatusLineIsRedrawnInEachNewFiveSecondStep) {
  Session.StatusLineOn = true;
  const auto scribble = [] { ColourTextScreen[23 * 80].Character = 'X'; };
  const auto redrawn = [] { return ColourTextScreen[23 * 80].Character == ' '; };
  TimerTick();
  EXPECT_TRUE(redrawn());
  scribble();
  clock_.SetTime({13, 45, 9, 99});
  TimerTick();
  EXPECT_FALSE(redrawn());
  clock_.SetTime({13, 45, 10, 0});
  TimerTick();
  EXPECT_TRUE(redrawn());
}

TEST_F(SessionClock, EveryChangeOfTheClocksMinuteCountsOne) {
  struct Step {
    TimeOfDay Time;
    std::int16_t MinutesLeft;
  } steps[] = {
      {{23, 59, 58, 0}, 59},                       // the run's first tick
      {{23, 59, 59, 0}, 59}, {{0, 0, 3, 0}, 58},   // midnight
      {{0, 0, 40, 0}, 58},   {{23, 0, 0, 0}, 57},  // the clock set back
      {{23, 30, 0, 0}, 56},                        // half an hour at once is one minute
  };
  for (const Step& step : steps) {
    clock_.SetTime(step.Time);
    TimerTick();
    EXPECT_EQ(Session.MinutesLeft, step.MinutesLeft) << TimeText().Str();
  }
}

TEST_F(SessionClock, WritingCountsNoIdleMinutes) {
  TimerTick();
  Session.IdleLeft = 3;
  clock_.SetTime({13, 46, 0, 0});
  SendText(OnBlack, White, Steady, "a minute goes by while this is written");
  EXPECT_EQ(Session.MinutesLeft, 58);
  EXPECT_EQ(Session.IdleLeft, 3);
}

}  // namespace
