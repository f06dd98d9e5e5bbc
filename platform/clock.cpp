#include "platform/clock.h"

#include <ctime>

namespace {

class SystemClock final : public Clock {
 public:
  TimeOfDay Time() const override {
    const Now now = Read();
    return {static_cast<std::uint8_t>(now.Fields.tm_hour), static_cast<std::uint8_t>(now.Fields.tm_min),
            static_cast<std::uint8_t>(now.Fields.tm_sec),
            static_cast<std::uint8_t>(now.Nanoseconds / 10'000'000)};
  }

  CalendarDate Date() const override {
    const Now now = Read();
    return {static_cast<std::uint16_t>(now.Fields.tm_year + 1900), static_cast<std::uint8_t>(now.Fields.tm_mon + 1),
            static_cast<std::uint8_t>(now.Fields.tm_mday)};
  }

 private:
  struct Now {
    std::tm Fields{};
    long Nanoseconds = 0;
  };

  static Now Read() {
    timespec stamp{};
    clock_gettime(CLOCK_REALTIME, &stamp);
    Now now;
    localtime_r(&stamp.tv_sec, &now.Fields);
    now.Nanoseconds = stamp.tv_nsec;
    return now;
  }
};

const SystemClock wallClock;
const Clock* activeClock = &wallClock;

}  // namespace

const Clock& CurrentClock() { return *activeClock; }
void UseClock(const Clock& clock) { activeClock = &clock; }
void UseSystemClock() { activeClock = &wallClock; }
