#pragma once

// The door's one interactive screen: the eighteen lists as bulletins, two to
// a row under the letters A-S, until the caller quits with Q. With a history,
// T turns the lists to this month's, this week's and back to all time's;
// Y shows the caller's own place in them.

#include <cstdint>

#include "app/shown_lists.h"
#include "ranking/list_set.h"
#include "ranking/standing.h"
#include "userbase/user_base_kind.h"

// Menu screen, key, bulletin, over and over, the all-time lists first; Q ends
// the program with exit code 0, and the key wait may end it too; Y shows the
// caller's standing. Never returns. With a league, W turns the bulletins to
// its lists and back.
[[noreturn]] void RunBulletinMenu(UserBaseKind ranked, const Standing& standing, const ListSet* league = nullptr);

// The title box, the letter rows 9-17, the prompt in row 19 and the arrow in
// row 20; in ANSI sessions the cursor then waits at row 20, column 39. Row 18
// holds the entry of T with lists over periods, Y's, and W's with a league.
void ShowBulletinMenu(UserBaseKind ranked, const ShownLists& shown = {}, const ListSet* league = nullptr);

// The next key that names a bulletin, Q or Y (or T, with lists over periods,
// and W with a league), a-z taken as capitals. Every other key moves the
// cursor to row 19, column 39 and writes nothing else.
std::uint8_t ReadBulletinLetter(const ShownLists& shown = {}, const ListSet* league = nullptr);

// T's turn from the lists shown: all time, this month, this week and round
// again, on the status bar too; the lists turned to, for the menu shown next.
ShownLists TurnToNextPeriod(const ShownLists& shown);

// W's turn: the league's lists, or this board's again, on the status bar
// too; a period the lists turned to have not goes back to all time. The
// lists turned to, for the menu shown next.
ShownLists TurnLeague(const ListSet& league, const ShownLists& shown);

// Clears the screen and ends the door with exit code 0.
[[noreturn]] void QuitToBbs();
