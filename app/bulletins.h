#pragma once

// The screens the caller sees: the framed title box that opens the door and
// heads the menu, one bulletin per ranking list, and the " Press A Key " bar
// that ends each bulletin. Every piece goes through the caller writes of the
// output layer; the frames are code page 437 box characters.

#include "platform/pstring.h"

// Clears the screen and draws the title box in rows 1-6; the cursor ends at
// the start of row 8. The lists of a period name it in the title row.
void ShowTitleScreen();

// List 1-18 of the lists shown (all time's or a period's, whose name then
// fills row 4) under the BBS name from Valdrek.cfg: ten rows of rank, name,
// dot leader, value (column 53 for names of up to 34 characters) and unit,
// then the key bar and its wait.
void ShowBulletin(int listNumber);

// A bulletin's rows 1-7: the header of the BBS name and `title` (which
// starts with a blank) between two rules, the period's name under it; the
// cursor ends at the start of row 8.
void SendBulletinHeading(const Text255& title);

// The same bulletin without its key bar: ends after the unit of entry 10 and
// its line end. The export writes it into files.
void SendBulletin(int listNumber);

// The key bar in row 22 and a wait for any key, which is discarded.
void PressAKeyPrompt();
