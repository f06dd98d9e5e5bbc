#pragma once

// The door's one interactive screen: the eighteen lists as bulletins, two to
// a row under the letters A-S, until the caller quits with Q. With a history,
// T turns the lists to this month's, this week's and back to all time's;
// Y shows the caller's own place in them.

#include <cstdint>

#include "ranking/standing.h"

// Menu screen, key, bulletin, over and over; Q ends the program with exit
// code 0, and the key wait may end it too; Y shows the caller's standing.
// Never returns.
[[noreturn]] void RunBulletinMenu(const Standing& standing);

// The title box, the letter rows 9-17, the prompt in row 19 and the arrow in
// row 20; in ANSI sessions the cursor then waits at row 20, column 39. With
// lists over periods, row 18 holds the entry of T, and beside it Y's.
void ShowBulletinMenu();

// The next key that names a bulletin, Q or Y (or T, with lists over periods),
// a-z taken as capitals. Every other key moves the cursor to row 19, column
// 39 and writes nothing else.
std::uint8_t ReadBulletinLetter();

// The list a letter A-S other than Q shows: A-N 1-14, O P 15 16, R S 17 18.
int BulletinOfLetter(std::uint8_t letter);

// The letter that shows list 1-18.
char LetterOfBulletin(int listNumber);

// T's turn: all time, this month, this week and round again, on the status
// bar too; the menu shown next shows the lists turned to.
void TurnToNextPeriod();

// Clears the screen and ends the door with exit code 0.
[[noreturn]] void QuitToBbs();
