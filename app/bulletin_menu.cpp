#include "app/bulletin_menu.h"

#include <string_view>
#include <vector>

#include "app/bulletins.h"
#include "app/shown_lists.h"
#include "app/standing_screen.h"
#include "app/status_templates.h"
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
void SendMenuEntry(int listNumber, const ShownLists& shown) {
  const char letter = LetterOfList(listNumber);
  const RankList& list = RankingsShown(shown).Lists[listNumber];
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
std::optional<Period> NextShownPeriod(std::optional<Period> shown) {
  if (!shown) return Period::Month;
  if (*shown == Period::Month) return Period::Week;
  return std::nullopt;
}

// The league's periods too, while its lists are shown.
bool PeriodsOffered(const ShownLists& shown) {
  return PeriodListsRanked() || (shown.Set != nullptr && shown.Set->HasPeriods());
}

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
void SendKeyRow(const ShownLists& shown, bool league) {
  std::vector<KeyEntry> entries;
  if (PeriodsOffered(shown)) {
    const std::optional<Period> next = NextShownPeriod(shown.Of);
    // A blank first, as every list's title has.
    entries.push_back({'T', next ? " " + Text255(PeriodHeading(*next)) + "'s Lists" : Text255(" All-Time Lists")});
  }
  entries.push_back({'Y', " Your Standing"});
  if (league) entries.push_back({'W', shown.Set != nullptr ? Text255(" Board's Lists") : Text255(" League Lists")});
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

void RunBulletinMenu(UserBaseKind ranked, const Standing& standing, const ListSet* league) {
  ShownLists shown;
  for (;;) {
    ShowBulletinMenu(ranked, shown, league);
    const std::uint8_t letter = ReadBulletinLetter(shown, league);
    if (letter == QuitKey) QuitToBbs();
    if (letter == PeriodsKey) {
      shown = TurnToNextPeriod(shown);
      continue;
    }
    if (letter == LeagueKey) {
      shown = TurnLeague(*league, shown);
      continue;
    }
    if (letter == StandingKey) {
      ShowStanding(standing, shown);
      continue;
    }
    ShowBulletin(ListOfLetter(static_cast<char>(letter)), shown);
  }
}

void ShowBulletinMenu(UserBaseKind ranked, const ShownLists& shown, const ListSet* league) {
  ShowTitleScreen(ranked, shown);
  SendLine(OnBlack, Black, Steady, " ");
  // A row for each measure: its top list, then its lowest.
  for (const MeasureDefinition& measure : Measures) {
    SendMenuEntry(TopListOf(measure.Which), shown);
    SendMenuEntry(LowestListOf(measure.Which), shown);
    NewLine();
  }
  SendKeyRow(shown, league != nullptr);
  NewLine();
  SendPrompt();
  SendArrows();
}

std::uint8_t ReadBulletinLetter(const ShownLists& shown, const ListSet* league) {
  std::uint8_t key = CapitalKey();
  while ((key < 'A' || key > 'S') && key != StandingKey && (key != PeriodsKey || !PeriodsOffered(shown)) &&
         (key != LeagueKey || league == nullptr)) {
    GotoRowCol(Row{19}, Column{39});
    key = CapitalKey();
  }
  return key;
}

namespace {

ShownLists TurnedTo(const ShownLists& shown) {
  StoreStatusTemplates(shown);
  if (Session.StatusLineOn) DrawStatusLine();
  return shown;
}

}  // namespace

ShownLists TurnToNextPeriod(const ShownLists& shown) { return TurnedTo({shown.Set, NextShownPeriod(shown.Of)}); }

ShownLists TurnLeague(const ListSet& league, const ShownLists& shown) {
  ShownLists turned{shown.Set != nullptr ? nullptr : &league, shown.Of};
  if (!PeriodsOffered(turned)) turned.Of = std::nullopt;
  return TurnedTo(turned);
}

void QuitToBbs() {
  ClearScreen();
  EndProgram(ExitReason::Normal);
}
