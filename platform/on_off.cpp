/*
 * Looks the text up in a fixed table, ignoring ASCII case, and gives nullopt when no spelling
 * matches. Blanks are not trimmed here, so the caller does that.
 */
#include "platform/on_off.h"

#include <array>

#include "platform/ascii_case.h"

namespace {

struct Spelling {
  std::string_view Text;
  bool On;
};

constexpr std::array<Spelling, 8> Spellings{{
    {"on", true},
    {"yes", true},
    {"1", true},
    {"true", true},
    {"off", false},
    {"no", false},
    {"0", false},
    {"false", false},
}};

}  // namespace

std::optional<bool> SwitchSetting(std::string_view text) {
  for (const Spelling& spelling : Spellings) {
    if (SameIgnoringAsciiCase(text, spelling.Text)) return spelling.On;
  }
  return std::nullopt;
}
