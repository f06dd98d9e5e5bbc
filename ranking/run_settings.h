#pragma once

// What a run goes by, taken once at its start from the command line, the
// environment and valdrek.ini, highest first, and handed to what needs it.

#include "history/history_settings.h"
#include "platform/node_settings.h"

struct RunSettings {
  HistorySettings History;
  NodeSettings Node;
};
