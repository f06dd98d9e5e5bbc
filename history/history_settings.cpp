/*
 * Works out the three settings by taking the first source that gives a value: the command line,
 * then the environment, then the node's settings. That value decides even when it means off, and
 * later sources are not asked. HistorySettingsOf joins the three results, while NodeRankSysopError
 * separately words a bad switch among the node's settings.
 */
#include "history/history_settings.h"

#include <cstdlib>

#include "platform/on_off.h"

namespace {

// Unset and empty are the same, as DOS's SET leaves them.
std::optional<std::string> Environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

std::optional<std::string> NodeText(const std::optional<NodeValue>& value) {
  if (!value || value->Text.empty()) return std::nullopt;
  return value->Text;
}

std::optional<std::string> HistoryPathOf(const HistoryOptions& options, const NodeSettings& settings) {
  std::optional<std::string> setting = options.History ? options.History : Environment("VALDREK_HISTORY");
  if (!setting) setting = NodeText(settings.History);
  if (!setting) return std::nullopt;
  // Text is tried as a switch before it is taken as a path: on gives the default name, off gives
  // none, and anything else is returned unchanged.
  if (const std::optional<bool> on = SwitchSetting(*setting)) {
    if (!*on) return std::nullopt;
    return std::string(DefaultHistoryName);
  }
  return setting;
}

std::optional<std::string> ExclusionListPathOf(const HistoryOptions& options, const NodeSettings& settings) {
  if (options.Exclude) return options.Exclude;
  if (std::optional<std::string> path = Environment("VALDREK_EXCLUDE")) return path;
  return NodeText(settings.Exclude);
}

bool SysopRankedOf(const HistoryOptions& options, const NodeSettings& settings) {
  if (options.RankSysop) return true;
  std::optional<std::string> setting = Environment("VALDREK_RANK_SYSOP");
  if (!setting) setting = NodeText(settings.RankSysop);
  // Text that is no switch counts as off; from the environment it still hides the node's value.
  return setting && SwitchSetting(*setting).value_or(false);
}

}  // namespace

HistorySettings HistorySettingsOf(const HistoryOptions& options, const NodeSettings& settings) {
  return {HistoryPathOf(options, settings), ExclusionListPathOf(options, settings), SysopRankedOf(options, settings)};
}

// Looks at the node's text even when another source overrides it; an empty result means nothing to
// report.
std::string NodeRankSysopError(const NodeSettings& settings) {
  if (!settings.RankSysop || SwitchSetting(settings.RankSysop->Text)) return {};
  return WhereSet(settings, *settings.RankSysop) + ": rank-sysop: '" + settings.RankSysop->Text +
         "' is neither on nor off (on, off, yes, no, 1, 0, true, false)";
}
