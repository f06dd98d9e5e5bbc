#pragma once

// Page 1 of the status line, the door's own: the title (and the period of
// the lists shown) and the minutes left in row 24, a credit and the graphics
// mode in row 25.

#include <optional>

#include "history/periods.h"

void StoreStatusTemplates(std::optional<Period> shown = std::nullopt);
