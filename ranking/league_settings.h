#pragma once

// The league's settings of a node: the league file the door shows and the
// hub's public key that must have signed it, and where the nightly export
// writes the board's packet. Each comes from a lookup by name, so that the
// command line, the environment and the node's settings file feed one value.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct LeagueSettings {
  std::optional<std::string> File;    // league-file
  std::optional<std::string> HubKey;  // league-hub-key
  std::optional<std::string> Packet;  // league-packet
};

using SettingLookup = std::function<std::optional<std::string>(std::string_view name)>;

// An empty value is no setting.
LeagueSettings LeagueSettingsFrom(const SettingLookup& lookup);

// The environment's: VALDREK_LEAGUE_FILE, VALDREK_LEAGUE_HUB_KEY, VALDREK_LEAGUE_PACKET;
// none when unset or empty.
std::optional<std::string> LeagueEnvironment(std::string_view name);
