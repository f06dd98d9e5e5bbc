/*
 * One table ties each setting's name to its environment variable and its field, and both functions
 * walk it: one fills the settings through the lookup it is given, the other is such a lookup
 * itself, over the environment.
 */
#include "ranking/league_settings.h"

#include <array>
#include <cstdlib>

namespace {

struct Name {
  std::string_view Setting;
  const char* Environment;
  // A pointer to member, so that one loop can fill fields of different names.
  std::optional<std::string> LeagueSettings::*Field;
};

constexpr std::array<Name, 3> Names{{
    {"league-file", "VALDREK_LEAGUE_FILE", &LeagueSettings::File},
    {"league-hub-key", "VALDREK_LEAGUE_HUB_KEY", &LeagueSettings::HubKey},
    {"league-packet", "VALDREK_LEAGUE_PACKET", &LeagueSettings::Packet},
}};

}  // namespace

LeagueSettings LeagueSettingsFrom(const SettingLookup& lookup) {
  LeagueSettings settings;
  for (const Name& name : Names) {
    std::optional<std::string> value = lookup(name.Setting);
    if (value && !value->empty()) settings.*name.Field = std::move(value);
  }
  return settings;
}

std::optional<std::string> LeagueEnvironment(std::string_view setting) {
  for (const Name& name : Names) {
    if (name.Setting != setting) continue;
    // Unset and empty are the same, as for the door's other variables.
    const char* value = std::getenv(name.Environment);
    if (value != nullptr && *value != '\0') return std::string(value);
  }
  return std::nullopt;
}
