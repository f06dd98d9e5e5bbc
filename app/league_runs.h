#pragma once

// The league's runs with no caller, each for the sysop or the nightly event:
// the board's key pair, its packet, and the hub's merge. Each writes one line
// on standard error when it fails and ends with the export's codes (3 a
// setting or file of the node, 4 the user base, 5 a directory, 6 a write).

#include <optional>
#include <string>

#include "platform/node_settings.h"
#include "ranking/league_settings.h"
#include "ranking/list_set.h"

// valdrek --league-key: the pair made (or the one there kept) and its public
// key printed on one line.
int RunLeagueKey();

// The board's packet written into FILE (atomically, as the export writes),
// from lists ranked already: the step after --export, or on its own.
int WriteLeaguePacket(const ListSet& own, const std::string& file);

// valdrek --league-merge INBOX --league-members MEMBERS --export DIR.
// Refused packets are a line each on standard error and in league.log in
// the node directory; they do not fail the run.
int RunLeagueMerge(const std::string& inbox, const std::string& members, const std::string& directory,
                   const NodeSettings& settings);

// The league the node's settings name, when the file's signature by the
// hub's key holds; otherwise nothing, and the reason (empty when the
// settings name no league).
std::optional<ListSet> LoadLeague(const LeagueSettings& settings, std::string& problem);
