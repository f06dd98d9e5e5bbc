/*
 * Supplies the time and date through a replaceable clock, which is the system's local time until
 * UseClock points elsewhere. Only the pointer is kept, so a clock given to UseClock must live
 * until another is chosen.
 */
#include "platform/clock.h"

#include <ctime>

namespace {

class SystemClock final : public Clock {
 public:
  TimeOfDay Time() const override {
    const Now now = Read();
    // Whole hundredths, cut rather than rounded: 987,654,321 ns gives 98, and the result never
    // passes 99.
    return {static_cast<std::uint8_t>(now.Fields.tm_hour), static_cast<std::uint8_t>(now.Fields.tm_min),
            static_cast<std::uint8_t>(now.Fields.tm_sec), static_cast<std::uint8_t>(now.Nanoseconds / 10'000'000)};
  }

  CalendarDate Date() const override {
    const Now now = Read();
    // tm_year counts from 1900 and tm_mon from 0.
    return {static_cast<std::uint16_t>(now.Fields.tm_year + 1900), static_cast<std::uint8_t>(now.Fields.tm_mon + 1),
            static_cast<std::uint8_t>(now.Fields.tm_mday)};
  }

 private:
  struct Now {
    std::tm Fields{};
    long Nanoseconds = 0;
  };

  // The door reads the clock around every text it writes; the local time
  // of a second is worked out once.
  static Now Read() {
    timespec stamp{};
    clock_gettime(CLOCK_REALTIME, &stamp);
    // Within the same second only the nanoseconds are fresh; the broken-down fields come from the
    // last conversion.
    if (stamp.tv_sec != lastSecond) {
      localtime_r(&stamp.tv_sec, &lastFields);
      lastSecond = stamp.tv_sec;
    }
    return {lastFields, stamp.tv_nsec};
  }

  static inline time_t lastSecond = -1;
  static inline std::tm lastFields{};
};

const SystemClock wallClock;
const Clock* activeClock = &wallClock;

}  // namespace

const Clock& CurrentClock() { return *activeClock; }
void UseClock(const Clock& clock) { activeClock = &clock; }
void UseSystemClock() { activeClock = &wallClock; }
