/*
 * Sends the caller's own places in the ranking to the terminal and works out who is calling.
 * ShowStanding first rules out the cases without rows, which get a screen of one line, then sends
 * two pages, the top lists before the lowest. On a page the rows come first, because the line
 * under them depends on whether one of them was marked. CallerOfSession draws nothing and reads
 * only the global Session.
 */
#include "app/standing_screen.h"

#include <algorithm>
#include <string>

#include "app/bulletins.h"
#include "app/standing_rows.h"
#include "platform/ascii_case.h"
#include "ranking/period_lists.h"
#include "session/session.h"
#include "terminal/output.h"

namespace {

// Columns: the measure and its dot leader 3-24, the caller's value right-aligned
// in 25-35, the place from 38, the top-ten mark in 58, the next place up 60-79.
// A number is never cut: a wider one moves what follows it to the right, and a
// next place that would then run past column 79 gives only what it takes.
constexpr int LeaderWidth = 22;
constexpr int ValueWidth = 11;
constexpr int PlaceWidth = 20;
constexpr int LastColumn = 79;
constexpr char TenMark = '*';

void Send(Foreground colour, const std::string& text) { SendText(OnBlack, colour, Steady, Text255(text)); }
void SendEnd(Foreground colour, const std::string& text) { SendLine(OnBlack, colour, Steady, Text255(text)); }

// A negative count gives none, so a text wider than its column pushes the rest along.
std::string Blanks(int count) { return std::string(static_cast<std::size_t>(count > 0 ? count : 0), ' '); }

// Over the columns of the rows below.
void SendHeads() {
  const std::string measure = "  Measure", yours = "Yours", place = "Place";
  // The indent is part of measure: its 9 characters and 15 blanks reach column 24. The 2 added to
  // PlaceWidth stands for the mark and the blank after it.
  SendEnd(Cyan, measure + Blanks(LeaderWidth + 2 - static_cast<int>(measure.size())) +
                    Blanks(ValueWidth - static_cast<int>(yours.size())) + yours + "  " + place +
                    Blanks(PlaceWidth + 2 - static_cast<int>(place.size())) + "Next place up");
}

int Width(const std::string& text) { return static_cast<int>(text.size()); }

void SendRow(const StandingRow& row) {
  Send(LightCyan, "  " + row.Measure);
  if (!row.NotKept.empty()) {
    SendEnd(Cyan, "  " + row.NotKept);
    return;
  }
  // The measure must not exceed 22 characters, as this count does not pass through Blanks.
  Send(Blue, std::string(static_cast<std::size_t>(LeaderWidth - Width(row.Measure)), '.'));
  Send(LightCyan, Blanks(ValueWidth - Width(row.Value)) + row.Value + "  ");
  Send(LightCyan, row.Place + Blanks(PlaceWidth - Width(row.Place)));
  Send(White, row.InTheTen ? std::string(1, TenMark) + ' ' : std::string("  "));
  // Column where the next place starts, counted from 1: usually 2 + 22 + 11 + 2 + 20 + 2 + 1 = 60,
  // so 20 characters end exactly in column 79. A value of 13 characters moves it to 62 and leaves
  // room for 18.
  const int nextAt =
      2 + LeaderWidth + std::max(ValueWidth, Width(row.Value)) + 2 + std::max(PlaceWidth, Width(row.Place)) + 2 + 1;
  SendEnd(Cyan, nextAt + Width(row.Next) - 1 > LastColumn ? row.NextShort : row.Next);
}

std::string CallerLine(const Standing& standing, bool anyInTheTen, bool lowest) {
  std::string line = "  " + std::string(standing.Name.View()) + ", user #" + GroupedNumber(standing.UserNumber);
  if (anyInTheTen) line += lowest ? "      * in the lowest ten" : "      * in the top ten";
  return line;
}

void SendOneLine(const std::string& text) {
  Send(Cyan, Blanks(15));
  SendEnd(LightCyan, text);
}

void ShowPage(const Standing& standing, const TableStanding& table, const ShownLists& shown, bool lowest) {
  SendBulletinHeading(Text255(lowest ? " Your Standing in the Lowest Lists" : " Your Standing in the Top Lists"),
                      shown);
  const std::vector<StandingRow> rows = StandingRows(table, standing.Kept, lowest);
  SendHeads();
  bool anyInTheTen = false;
  for (const StandingRow& row : rows) {
    SendRow(row);
    anyInTheTen = anyInTheTen || row.InTheTen;
  }
  NewLine();
  SendEnd(Cyan, CallerLine(standing, anyInTheTen, lowest));
  PressAKeyPrompt();
}

// One screen with one line in place of the rows.
void ShowLine(const std::string& text, const ShownLists& shown) {
  SendBulletinHeading(Text255(" Your Standing"), shown);
  SendOneLine(text);
  PressAKeyPrompt();
}

// Without the test for empty, a caller with no name would match a sysop name that is empty too.
bool SameName(std::string_view left, std::string_view right) {
  return !left.empty() && SameIgnoringAsciiCase(left, right);
}

}  // namespace

CallerIdentity CallerOfSession() {
  CallerIdentity caller;
  caller.Number = Session.CallerUserNumber;
  // DorinfoCallerName counts only when number, alias and real name are all missing; RealName then
  // keeps its default.
  if (caller.Number == 0 && Session.CallerAlias.Empty() && Session.CallerRealName.Empty()) {
    caller.Name = Session.DorinfoCallerName.Str();
  } else {
    caller.Name = Session.CallerAlias.Empty() ? Session.CallerRealName.Str() : Session.CallerAlias.Str();
    caller.RealName = Session.CallerRealName.Str();
  }
  const std::string_view sysop = Session.SysopName.View();
  caller.NamedAsSysop = SameName(caller.Name, sysop) || SameName(caller.RealName, sysop);
  return caller;
}

void ShowStanding(const Standing& standing, const ShownLists& shown) {
  if (standing.Reason) return ShowLine(std::string(UnrankedText(*standing.Reason)), shown);
  const TableStanding* table = ShownTable(standing, shown.Of);
  // Null means no table for the period shown, so this test must precede the reading of Counted.
  if (!table) return ShowLine("The lists of this period could not be ranked", shown);
  if (!table->Counted) return ShowLine(NothingCountedText(*shown.Of), shown);
  ShowPage(standing, *table, shown, false);
  ShowPage(standing, *table, shown, true);
}
