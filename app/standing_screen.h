#pragma once

// The "Your Standing" screens behind key Y at the menu: in the bulletins'
// frame, the caller's place in the nine top lists, then, after a key, in the
// nine lowest lists, of the period shown; or the one line that tells why the
// caller has none.

#include "app/shown_lists.h"
#include "ranking/standing.h"

// Who the drop file of this call says is calling.
CallerIdentity CallerOfSession();

void ShowStanding(const Standing& standing, const ShownLists& shown);
