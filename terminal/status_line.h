#pragma once

// The sysop's status bar: rows 24 and 25 of the local screen, black on light
// grey, never sent to the caller. Each of ten pages has two templates of up
// to 78 characters in which ~R (minutes left), ~S (security level), ~C
// (current time), ~A (ANSI flag) and ~B (speed) stand for live values; page 3
// is made afresh at every draw, page 4 names the caller when the drop file
// does, page 10 hides the bar.

#include <cstdint>

void DrawStatusLine();
void SelectStatusPage(std::uint8_t page);  // 1-9 show that page, 10 hides the bar
void BuildStatusPages();                   // pages 2 and 4, from the drop file's names
