#pragma once

// A remote session as the program driver leaves it (status line shown, echo
// on) on a scripted driver that records what the caller receives. The local
// screen, which the console driver builds from the same bytes, shows rows,
// columns and colours; the clock stands still and local keys come from a
// queue.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "app/status_templates.h"
#include "localscreen/local_console.h"
#include "ranking/rank_tables.h"
#include "screen/video.h"
#include "session/session.h"
#include "terminal/input.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_waiter.h"
#include "tests/support/screen_cells.h"
#include "tests/support/scripted_fossil.h"

class CallerScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    UseClock(clock_);
    UseWaiter(waiter_);
    SetToolkitDefaults();
    DetectVideo();
    ResetLocalConsole();
    ColourTextScreen.fill(Cell{});
    InstallFossilDriver(driver_);
    Session.LocalMode = false;
    Session.GraphicsMode = 1;
    Session.MinutesLeft = 60;
    Session.StatusLineOn = true;
    StoreStatusTemplates();
    TimerTick();  // the run's first minute change and bar, out of the way
    InitRankTables();
  }
  void TearDown() override {
    RemoveFossilDriver();
    UseSystemWaiter();
    UseSystemClock();
  }

  void Plain() { Session.GraphicsMode = 0; }
  void PressKeys(const std::string& keys) {
    for (const char key : keys) waiter_.Keys.push_back(static_cast<std::uint8_t>(key));
  }
  std::string TakeSent() { return std::exchange(driver_.Sent, {}); }

  // The foreground colour of the cells, one hex digit a cell, "." for a blank.
  static std::string Colours(int row, int first, int last) {
    std::string colours;
    for (int column = first; column <= last; ++column) {
      const Cell& cell = ScreenCell(row, column);
      colours += cell.Character == ' ' ? '.' : "0123456789ABCDEF"[cell.Attribute & 0x0F];
    }
    return colours;
  }
  static std::string Repeat(const std::string& text, int count) {
    std::string repeated;
    for (int index = 0; index < count; ++index) repeated += text;
    return repeated;
  }

  FakeClock clock_{{2026, 12, 22}, {13, 45, 7, 0}};
  FakeWaiter waiter_{clock_};
  ScriptedFossil driver_;
};
