#pragma once

// Page 1 of the status line, the door's own: the title (and what names the
// lists shown: the league, the period) and the minutes left in row 24, a
// credit and the graphics mode in row 25.

#include "app/shown_lists.h"

void StoreStatusTemplates(const ShownLists& shown = {});
