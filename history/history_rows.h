#pragma once

// How a row of the history keeps whose it is and the counters, shared by
// the pass that writes the rows and the reader of the daily counts.

#include <cstddef>
#include <cstdint>

#include "history/period_counts.h"
#include "platform/pstring.h"

struct sqlite3_stmt;

// Who holds a slot: the user base's first-on date or permanent id, or where
// it keeps none, a number made from the name in capitals, kept below zero so
// that it never equals an id. Two names of one slot give the same number
// about once in four thousand million.
std::int64_t PersonOf(std::int64_t since, const PString<36>& name);

// The counters of a row as eight zigzag varints: most counts take a byte or
// two, and one column is read faster than eight.
constexpr std::size_t MostCounterBytes = 8 * 10;

std::size_t EncodeCounters(const Counters& values, unsigned char* out);

// False for bytes that are no eight varints.
bool DecodeCounters(const unsigned char* bytes, std::size_t size, Counters& values);

// A row's day and counters from a statement's columns; false for a day
// past `latest` or counters that make no sense.
bool ReadDayCounters(sqlite3_stmt* statement, int dayColumn, int countersColumn, std::int64_t latest, DayCounters& row);
