#include "app/standing_screen.h"

#include <string>

#include "app/bulletins.h"
#include "app/standing_rows.h"
#include "platform/ascii_case.h"
#include "ranking/period_lists.h"
#include "session/format.h"
#include "session/session.h"
#include "terminal/output.h"

namespace {

// Columns: the measure and its dot leader 3-24, the caller's value right-aligned
// in 25-35, the place from 38, the top-ten mark in 58, the next place up 60-79.
constexpr int LeaderWidth = 22;
constexpr int ValueWidth = 11;
constexpr int PlaceWidth = 20;
constexpr int NextWidth = 20;
constexpr char TenMark = '*';

void Send(Foreground colour, const std::string& text) { SendText(OnBlack, colour, Steady, Text255(text)); }
void SendEnd(Foreground colour, const std::string& text) { SendLine(OnBlack, colour, Steady, Text255(text)); }

std::string Blanks(int count) { return std::string(static_cast<std::size_t>(count > 0 ? count : 0), ' '); }

std::string Cut(std::string text, int width) {
  if (static_cast<int>(text.size()) > width) text.resize(static_cast<std::size_t>(width));
  return text;
}

// Over the columns of the rows below.
void SendHeads() {
  const std::string measure = "  Measure", yours = "Yours", place = "Place";
  SendEnd(Cyan, measure + Blanks(LeaderWidth + 2 - static_cast<int>(measure.size())) +
                    Blanks(ValueWidth - static_cast<int>(yours.size())) + yours + "  " + place +
                    Blanks(PlaceWidth + 2 - static_cast<int>(place.size())) + "Next place up");
}

void SendRow(const StandingRow& row) {
  Send(LightCyan, "  " + row.Measure);
  if (!row.NotKept.empty()) {
    SendEnd(Cyan, "  " + row.NotKept);
    return;
  }
  Send(Blue, std::string(static_cast<std::size_t>(LeaderWidth - static_cast<int>(row.Measure.size())), '.'));
  const std::string value = Cut(row.Value, ValueWidth);
  Send(LightCyan, Blanks(ValueWidth - static_cast<int>(value.size())) + value + "  ");
  const std::string place = Cut(row.Place, PlaceWidth);
  Send(LightCyan, place + Blanks(PlaceWidth - static_cast<int>(place.size())));
  Send(White, row.InTheTen ? std::string(1, TenMark) + ' ' : std::string("  "));
  SendEnd(Cyan, Cut(row.Next, NextWidth));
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

void ShowPage(const Standing& standing, const TableStanding& table, bool lowest) {
  SendBulletinHeading(Text255(lowest ? " Your Standing in the Lowest Lists" : " Your Standing in the Top Lists"));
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
void ShowLine(const std::string& text) {
  SendBulletinHeading(Text255(" Your Standing"));
  SendOneLine(text);
  PressAKeyPrompt();
}

bool SameName(std::string_view left, std::string_view right) {
  return !left.empty() && SameIgnoringAsciiCase(left, right);
}

}  // namespace

CallerIdentity CallerOfSession() {
  CallerIdentity caller;
  caller.Number = Session.CallerUserNumber;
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

void ShowStanding(const Standing& standing) {
  if (standing.Reason) return ShowLine(std::string(UnrankedText(*standing.Reason)));
  const TableStanding* table = ShownTable(standing);
  if (!table) return ShowLine("The lists of this period could not be ranked");
  if (!table->Counted) return ShowLine(NothingCountedText(*ShownPeriod()));
  ShowPage(standing, *table, false);
  ShowPage(standing, *table, true);
}
