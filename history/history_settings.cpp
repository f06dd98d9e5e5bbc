/*
 * Answers each setting from the command line's stored options first and from the environment
 * otherwise. The environment is read anew at each call, while the options must be stored by
 * UseHistoryOptions before the first question.
 */
#include "history/history_settings.h"

#include <cstdlib>

#include "platform/ascii_case.h"

namespace {

HistoryOptions commandLine;

// Unset and empty are the same, as DOS's SET leaves them.
std::optional<std::string> Environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

}  // namespace

void UseHistoryOptions(const HistoryOptions& options) { commandLine = options; }

std::optional<std::string> HistoryPath() { return HistoryPathWith(commandLine); }

std::optional<std::string> HistoryPathWith(const HistoryOptions& options) {
  // Being given is enough to win: --history OFF beats VALDREK_HISTORY=ON, and the next line turns
  // it into none.
  const std::optional<std::string> setting = options.History ? options.History : Environment("VALDREK_HISTORY");
  if (!setting || setting->empty() || SameIgnoringAsciiCase(*setting, "OFF")) return std::nullopt;
  if (SameIgnoringAsciiCase(*setting, "ON")) return std::string(DefaultHistoryName);
  return setting;
}

std::optional<std::string> ExclusionListPath() {
  return commandLine.Exclude ? commandLine.Exclude : Environment("VALDREK_EXCLUDE");
}

bool SysopRanked() {
  // The flag can only switch ranking on; without it the environment decides.
  if (commandLine.RankSysop) return true;
  const std::optional<std::string> setting = Environment("VALDREK_RANK_SYSOP");
  return setting && SameIgnoringAsciiCase(*setting, "ON");
}
