#pragma once

// The screens the caller sees: the framed title box that opens the door and
// heads the menu, one bulletin per ranking list, and the " Press A Key " bar
// that ends each bulletin. Every piece goes through the caller writes of the
// output layer; the frames are code page 437 box characters. The lists shown
// are this board's or a league's, all time's or a period's, as the menu has
// turned them.

#include "app/shown_lists.h"
#include "platform/pstring.h"
#include "userbase/user_base_kind.h"

// Clears the screen and draws the title box in rows 1-6; the cursor ends at
// the start of row 8. The box names the package whose users are ranked, and
// the lists of a period name it in the title row.
void ShowTitleScreen(UserBaseKind ranked, const ShownLists& shown = {});

// List 1-18 of the lists shown (all time's or a period's, whose name then
// fills row 4) under the BBS name from Valdrek.cfg: ten rows of rank, name,
// dot leader, value (column 53 for names of up to 34 characters) and unit,
// then the key bar and its wait.
void ShowBulletin(int listNumber, const ShownLists& shown = {});

// A bulletin's rows 1-7: the header of the BBS name and `title` (which
// starts with a blank) between two rules, the period's name under it; the
// cursor ends at the start of row 8.
void SendBulletinHeading(const Text255& title, const ShownLists& shown);

// The same bulletin without its key bar: ends after the unit of entry 10 and
// its line end. The export writes it into files.
void SendBulletin(int listNumber, const ShownLists& shown = {});

// The key bar in row 22 and a wait for any key, which is discarded.
void PressAKeyPrompt();
