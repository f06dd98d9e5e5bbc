#include "app/ranking_time.h"

#include <array>

namespace {

std::string Formatted(const char* format, const std::tm& local) {
  std::array<char, 64> text{};
  return {text.data(), std::strftime(text.data(), text.size(), format, &local)};
}

}  // namespace

std::string DayShown(CalendarDate date) {
  std::tm day{};
  day.tm_year = date.Year - 1900;
  day.tm_mon = date.Month - 1;
  day.tm_mday = date.Day;
  // %e would pad the day with a blank.
  return std::to_string(date.Day) + Formatted(" %B %Y", day);
}

RankingTime RankingTimeOf(std::time_t moment) {
  std::tm local{};
  localtime_r(&moment, &local);
  // strftime's %z has no colon; the extended form wants one (+01:00).
  const std::string zone = Formatted("%z", local);
  return {Formatted("%Y-%m-%dT%H:%M:%S", local) + zone.substr(0, 3) + ":" + zone.substr(3),
          Formatted("%d %B %Y, %H:%M %Z", local)};
}
