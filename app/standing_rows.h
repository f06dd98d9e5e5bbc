#pragma once

// The facts of the caller's standing as texts, one row a list, for the Y
// screen and for --standing alike.

#include <string>
#include <vector>

#include "ranking/standing.h"

// 1,204
std::string GroupedNumber(std::int64_t number);

struct StandingRow {
  int ListNumber = 0;
  std::string Measure;    // "Messages posted"
  std::string NotKept;    // the list's "This BBS keeps no count of ..." where it has no values
  std::string Value;      // the caller's: "123", or "no calls" for posts per call
  std::string Place;      // "#57 of 1,204", or "not in this list"
  std::string Next;       // "130, 8 more"; "first place"; empty when none is above
  std::string NextShort;  // the same without the value above, where the row has no room: "8 more"
  bool InTheTen = false;  // in the list's ten shown
};

// The nine rows of the top lists, or of the lowest lists.
std::vector<StandingRow> StandingRows(const TableStanding& table, const MeasuresKept& kept, bool lowest);

// The lists the caller sees in the period shown (none: all time); none when
// the period was not ranked.
const TableStanding* ShownTable(const Standing& standing, std::optional<Period> shown);

// "Nothing of yours was counted for This Month"
std::string NothingCountedText(Period period);

// The whole standing as plain lines for --standing, in UTF-8: the caller,
// then all time's lists and each period's that was ranked, one line a list.
std::string StandingReport(const Standing& standing);
