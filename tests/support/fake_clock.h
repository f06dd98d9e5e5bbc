#pragma once

// A clock that shows what the test sets.

#include "platform/clock.h"

class FakeClock final : public Clock {
 public:
  FakeClock() = default;
  FakeClock(CalendarDate date, TimeOfDay time) : date_(date), time_(time) {}

  TimeOfDay Time() const override { return time_; }
  CalendarDate Date() const override { return date_; }

  void Set(CalendarDate date, TimeOfDay time) {
    date_ = date;
    time_ = time;
  }
  void SetTime(TimeOfDay time) { time_ = time; }

  // Moves on by whole seconds, across midnight into the next day's time.
  void Advance(int seconds) {
    int total = (time_.Hour * 60 + time_.Minute) * 60 + time_.Second + seconds;
    total = ((total % 86400) + 86400) % 86400;
    time_.Hour = static_cast<std::uint8_t>(total / 3600);
    time_.Minute = static_cast<std::uint8_t>(total / 60 % 60);
    time_.Second = static_cast<std::uint8_t>(total % 60);
  }

 private:
  CalendarDate date_{2026, 12, 22};
  TimeOfDay time_{13, 45, 7, 0};
};
