#pragma once

// valdrek.ini in the node directory: the settings every run of the node reads
// (the call, --export, --snapshot), so that a cron line need not repeat the
// door entry's. One "name = value" a line, names case-blind, "#" or ";"
// starting a comment line. The command line and the environment come before
// it; a missing file is no settings at all.

#include <optional>
#include <string>
#include <string_view>

inline constexpr std::string_view NodeSettingsName = "valdrek.ini";

// A value and the line it stood on, for messages about it.
struct NodeValue {
  std::string Text;
  int Line = 0;
};

struct NodeSettings {
  std::string File;                       // as found on disk, for messages
  std::optional<NodeValue> UserBase;      // userbase = KIND[:PATH]
  std::optional<NodeValue> History;       // history = on, off or a path
  std::optional<NodeValue> Exclude;       // exclude = PATH
  std::optional<NodeValue> RankSysop;     // rank-sysop = on or off
  std::optional<NodeValue> BbsName;       // bbs-name = the board's name
  std::optional<NodeValue> LeagueFile;    // league-file = the league the door shows
  std::optional<NodeValue> LeagueHubKey;  // league-hub-key = the hub's public key
  std::optional<NodeValue> LeaguePacket;  // league-packet = where --export writes the board's packet
};

struct NodeSettingsRead {
  NodeSettings Settings;
  std::string Error;  // "valdrek.ini line 3: ...", empty when none
};

NodeSettingsRead ParseNodeSettings(std::string_view text, std::string_view file);

// valdrek.ini in the working directory, found whatever its case.
NodeSettingsRead ReadNodeSettings();

// The value of a setting by its name as the file spells it ("league-file"); none when not set.
const std::optional<NodeValue>& NodeValueNamed(const NodeSettings& settings, std::string_view name);

// "valdrek.ini line 3", for a message about a value.
std::string WhereSet(const NodeSettings& settings, const NodeValue& value);
