#pragma once

// The door's one key read and the session clock around it. GetKey waits for
// a character from the caller or the sysop's keyboard and handles the sysop's
// function keys itself; TimerTick, run by every turn of the wait and around
// every caller write, redraws the status line in each new five-second step,
// counts minutes and idle minutes by the wall clock's minute, and watches the
// line. Any of them may end the session.

#include <cstdint>

std::uint8_t GetKey();
void TimerTick();
void MinuteTick();
