/*
 * Fills the global Config from Valdrek.cfg, or from the run settings when that file cannot be
 * opened. ReadStatsConfig wraps LoadStatsConfig and turns its false into the end of the program.
 */
#include "ranking/stats_config.h"

#include <cerrno>

#include "door/termination.h"
#include "platform/decimal.h"
#include "platform/dos_errors.h"
#include "platform/runtime.h"
#include "platform/text_file.h"

StatsConfig Config;

std::optional<std::int16_t> ParseWholeNumber(std::string_view token) {
  const std::optional<Decimal> number = ParseDecimal(token);
  if (!number) return std::nullopt;
  const std::int64_t magnitude = number->Magnitude;
  const std::int64_t value = number->Negative ? -magnitude : magnitude;
  // The sign is applied before this check, so -32768 passes and 32768 does not.
  if (value < -32768 || value > 32767) return std::nullopt;
  return static_cast<std::int16_t>(value);
}

namespace {

bool StandInForConfig(const RunSettings& settings) {
  // Saved at entry, so a refusal still hands back the errno of the failed open.
  const int error = errno;
  const std::optional<NodeValue>& bbsName = settings.Node.BbsName;
  if (!bbsName || !settings.UserBase.Path) {
    errno = error;
    return false;
  }
  Config.BbsName = Text255(std::string_view(bbsName->Text));
  Config.UserFilePath = "";
  return true;
}

}  // namespace

void ReadStatsConfig(const RunSettings& settings) {
  if (!LoadStatsConfig(settings)) EndWithExitReason(ExitReason::ConfigFileMissing);
}

bool LoadStatsConfig(const RunSettings& settings) {
  TextFile file;
  if (!file.Open("Valdrek.cfg")) return StandInForConfig(settings);
  Config.BbsName = file.ReadLine();
  if (settings.Node.BbsName) Config.BbsName = Text255(std::string_view(settings.Node.BbsName->Text));
  file.ReadLine();
  const PString<32> number = file.ReadToken();
  // An empty token passes; only one that fails to parse is a fault.
  if (!number.Empty() && !ParseWholeNumber(number.View())) RunError(DosError::BadNumber);
  Config.UserFilePath = file.ReadWholeLine();
  file.Close();
  return true;
}
