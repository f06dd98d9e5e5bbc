#include "app/bulletin_menu.h"

#include <optional>
#include <string_view>
#include <vector>

#include "app/bulletins.h"
#include "app/program_driver.h"
#include "app/standing_screen.h"
#include "door/termination.h"
#include "platform/ascii_case.h"
#include "ranking/list_set.h"
#include "ranking/period_lists.h"
#include "ranking/rank_tables.h"
#include "screen/video.h"
#include "session/session.h"
#include "terminal/input.h"
#include "terminal/output.h"
#include "terminal/status_line.h"
#include "userbase/measures.h"

namespace {

constexpr int TitleWidth = 28;
constexpr std::uint8_t QuitKey = 'Q';
// T for time: only with a history, which gives lists over periods.
constexpr std::uint8_t PeriodsKey = 'T';
// W for the wider network: L is a bulletin's letter. Only with a league to show.
constexpr std::uint8_t LeagueKey = 'W';
constexpr std::uint8_t StandingKey = 'Y';
// Row 18's entries start in these columns: two as in the rows above, three closer.
constexpr int EntryWidth = 38;
constexpr int CloseEntryWidth = 21;

void Send(Foreground colour, const Text255& text) { SendText(OnBlack, colour, Steady, text); }

constexpr std::string_view NotKeptMark = " (n/a)";

// The list's title; a list of a measure the user base does not keep is
// marked, its title cut to leave room for the mark.
Text255 MenuTitle(const RankList& list) {
  if (list.Kept) return list.Title;
  Text255 title = list.Title;
  title.Truncate(TitleWidth - NotKeptMark.size());
  return title + NotKeptMark;
}

// 38 columns, so the right-hand entry of a row starts in column 39.
void SendMenuEntry(int listNumber) {
  const char letter = LetterOfList(listNumber);
  const RankList& list = ShownRankings().Lists[listNumber];
  const Text255 title = MenuTitle(list);
  Send(Cyan, "     (");
  Send(LightCyan, std::string_view(&letter, 1));
  Send(Cyan, ") ");
  Send(LightBlue, "-");
  Send(list.Kept ? LightCyan : DarkGrey, title);
  const int blanks = TitleWidth - static_cast<int>(title.Length());
  if (blanks > 0) Send(Black, RepeatChar(static_cast<std::uint8_t>(blanks), ' '));
}

// All time, this month, this week, and round again.
std::optional<Period> NextShownPeriod() {
  if (!ShownPeriod()) return Period::Month;
  if (*ShownPeriod() == Period::Month) return Period::Week;
  return std::nullopt;
}

// The league's periods too, while its lists are shown.
bool PeriodsOffered() { return PeriodListsRanked() || (ShownListSet() != nullptr && ShownListSet()->HasPeriods()); }

struct KeyEntry {
  char Key;
  Text255 Title;
};

// An entry of row 18, in the style of the entries above it, filled to
// `width` columns when another follows.
void SendKeyEntry(const KeyEntry& entry, int indent, int width, bool followed) {
  Send(Cyan, RepeatChar(static_cast<std::uint8_t>(indent), ' ') + Text255("("));
  Send(LightCyan, std::string_view(&entry.Key, 1));
  Send(Cyan, ") ");
  Send(LightBlue, "-");
  Send(LightCyan, entry.Title);
  const int blanks = width - indent - 5 - static_cast<int>(entry.Title.Length());
  if (followed && blanks > 0) Send(Black, RepeatChar(static_cast<std::uint8_t>(blanks), ' '));
}

// T's (with lists over periods), Y's, and W's (with a league); three
// fit in the row only closer together.
void SendKeyRow(bool league) {
  std::vector<KeyEntry> entries;
  if (PeriodsOffered()) {
    const std::optional<Period> next = NextShownPeriod();
    // A blank first, as every list's title has.
    entries.push_back({'T', next ? " " + Text255(PeriodHeading(*next)) + "'s Lists" : Text255(" All-Time Lists")});
  }
  entries.push_back({'Y', " Your Standing"});
  if (league)
    entries.push_back({'W', ShownListSet() != nullptr ? Text255(" Board's Lists") : Text255(" League Lists")});
  const bool close = entries.size() == 3;
  for (std::size_t index = 0; index < entries.size(); ++index) {
    const bool first = index == 0;
    SendKeyEntry(entries[index], first || !close ? 5 : 1, first || !close ? EntryWidth : CloseEntryWidth,
                 index + 1 < entries.size());
  }
}

void SendPrompt() {
  Send(LightBlue, "             Enter bulletin letter or ");
  Send(LightCyan, "Q");
  Send(LightBlue, " to ");
  Send(LightCyan, "Quit");
  SendLine(OnBlack, LightBlue, Steady, " back to the BBS ");
}

// An arrow in columns 35-38 that brightens towards its head, and in ANSI
// sessions its mirror image in columns 40-43.
void SendArrows() {
  Send(Blue, "                                  -");
  Send(LightBlue, "-");
  Send(Cyan, "-");
  Send(LightCyan, "> ");
  if (Session.GraphicsMode != 1) return;
  Send(LightCyan, "<");
  Send(Cyan, "-");
  Send(LightBlue, "-");
  SendLine(OnBlack, Blue, Steady, "-");
  GotoRowCol(Row{20}, Column{39});
}

std::uint8_t CapitalKey() { return static_cast<std::uint8_t>(AsciiCapital(static_cast<char>(GetKey()))); }

}  // namespace

void RunBulletinMenu(const Standing& standing, const ListSet* league) {
  for (;;) {
    ShowBulletinMenu(league);
    const std::uint8_t letter = ReadBulletinLetter(league);
    if (letter == QuitKey) QuitToBbs();
    if (letter == PeriodsKey) {
      TurnToNextPeriod();
      continue;
    }
    if (letter == LeagueKey) {
      TurnLeague(*league);
      continue;
    }
    if (letter == StandingKey) {
      ShowStanding(standing);
      continue;
    }
    ShowBulletin(ListOfLetter(static_cast<char>(letter)));
  }
}

void ShowBulletinMenu(const ListSet* league) {
  ShowTitleScreen();
  SendLine(OnBlack, Black, Steady, " ");
  // A row for each measure: its top list, then its lowest.
  for (const MeasureDefinition& measure : Measures) {
    SendMenuEntry(TopListOf(measure.Which));
    SendMenuEntry(LowestListOf(measure.Which));
    NewLine();
  }
  SendKeyRow(league != nullptr);
  NewLine();
  SendPrompt();
  SendArrows();
}

std::uint8_t ReadBulletinLetter(const ListSet* league) {
  std::uint8_t key = CapitalKey();
  while ((key < 'A' || key > 'S') && key != StandingKey && (key != PeriodsKey || !PeriodsOffered()) &&
         (key != LeagueKey || league == nullptr)) {
    GotoRowCol(Row{19}, Column{39});
    key = CapitalKey();
  }
  return key;
}

void TurnToNextPeriod() {
  ShowLists(NextShownPeriod());
  StoreStatusTemplates();
  if (Session.StatusLineOn) DrawStatusLine();
}

void TurnLeague(const ListSet& league) {
  ShowListSet(ShownListSet() != nullptr ? nullptr : &league);
  if (!PeriodsOffered()) ShowLists(std::nullopt);
  StoreStatusTemplates();
  if (Session.StatusLineOn) DrawStatusLine();
}

void QuitToBbs() {
  ClearScreen();
  EndProgram(ExitReason::Normal);
}
