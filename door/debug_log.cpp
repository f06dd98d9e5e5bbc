/*
 * Builds a dated line in a stack buffer and hands it to AppendLogEntry in one call, line end
 * included.
 */
#include "door/debug_log.h"

#include <array>
#include <string_view>

#include "platform/files.h"
#include "session/format.h"
#include "session/session.h"

namespace {

constexpr std::string_view DebugLogName = "KQ_Debug.Log";

}  // namespace

void LogDebug(const Text255& message) {
  if (!Session.DebugLog) return;
  const Text255 line = DateText() + "  " + TimeText() + "   " + message;
  // The 2 extra bytes leave room for CR LF after a line of full length.
  std::array<char, Text255::MaxLength + 2> entry{};
  const std::string_view text = line.View();
  std::copy(text.begin(), text.end(), entry.begin());
  entry[text.size()] = '\r';
  entry[text.size() + 1] = '\n';
  AppendLogEntry(DebugLogName, {entry.data(), text.size() + 2});
}
