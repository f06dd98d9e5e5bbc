#pragma once

// What a run goes by, taken once at its start from the command line, the
// environment and valdrek.ini, highest first, and handed to what needs it.

#include "history/history_settings.h"
#include "platform/node_settings.h"
#include "ranking/league_settings.h"
#include "userbase/user_base_kind.h"

struct RunSettings {
  UserBaseOption UserBase;  // without a path, Valdrek.cfg's line 4 names it
  HistorySettings History;
  NodeSettings Node;
  LeagueSettings League;
};
