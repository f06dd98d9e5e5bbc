#pragma once

// The ways sysops write a switch in a setting: on, off, yes, no, 1, 0, true,
// false, in any case. Anything else is no switch (for a history, a path).

#include <optional>
#include <string_view>

std::optional<bool> SwitchSetting(std::string_view text);
