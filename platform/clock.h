#pragma once

// The time of day and the date, as DOS gives them. The door reads the wall
// clock for its minute and five-second rules; tests put a fake in its place.

#include <cstdint>

struct TimeOfDay {
  std::uint8_t Hour = 0;
  std::uint8_t Minute = 0;
  std::uint8_t Second = 0;
  std::uint8_t Hundredths = 0;
};

struct CalendarDate {
  std::uint16_t Year = 1980;
  std::uint8_t Month = 1;
  std::uint8_t Day = 1;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual TimeOfDay Time() const = 0;
  virtual CalendarDate Date() const = 0;
};

// The clock every part reads: the local wall clock unless a test chose another.
const Clock& CurrentClock();
void UseClock(const Clock& clock);
void UseSystemClock();
