#include "ranking/stats_config.h"

#include "door/termination.h"
#include "platform/dos_errors.h"
#include "platform/runtime.h"
#include "platform/text_file.h"

StatsConfig Config;

std::optional<std::int16_t> ParseWholeNumber(std::string_view token) {
  const bool negative = !token.empty() && token[0] == '-';
  if (!token.empty() && (token[0] == '-' || token[0] == '+')) token.remove_prefix(1);
  if (token.empty()) return std::nullopt;
  // Stops growing past the range, so any run of digits is safe.
  std::int32_t magnitude = 0;
  for (const char digit : token) {
    if (digit < '0' || digit > '9') return std::nullopt;
    if (magnitude <= 32768) magnitude = magnitude * 10 + (digit - '0');
  }
  const std::int32_t value = negative ? -magnitude : magnitude;
  if (value < -32768 || value > 32767) return std::nullopt;
  return static_cast<std::int16_t>(value);
}

void ReadStatsConfig() {
  if (!LoadStatsConfig()) ShowExitReason(ExitReason::ConfigFileMissing);
}

bool LoadStatsConfig() {
  TextFile file;
  if (!file.Open("Valdrek.cfg")) return false;
  Config.BbsName = file.ReadLine();
  file.ReadLine();
  const PString<32> number = file.ReadToken();
  if (!number.Empty() && !ParseWholeNumber(number.View())) RunError(DosError::BadNumber);
  Config.UserFilePath = file.ReadLine();
  file.Close();
  return true;
}
