#include "app/bulletin_menu.h"

#include <optional>
#include <string_view>

#include "app/bulletins.h"
#include "app/program_driver.h"
#include "app/standing_screen.h"
#include "door/termination.h"
#include "platform/ascii_case.h"
#include "ranking/period_lists.h"
#include "ranking/rank_tables.h"
#include "screen/video.h"
#include "session/session.h"
#include "terminal/input.h"
#include "terminal/output.h"
#include "terminal/status_line.h"

namespace {

constexpr int TitleWidth = 28;
constexpr std::uint8_t QuitKey = 'Q';
// T for time: only with a history, which gives lists over periods.
constexpr std::uint8_t PeriodsKey = 'T';
constexpr std::uint8_t StandingKey = 'Y';
constexpr std::string_view LetterRows[] = {"AB", "CD", "EF", "GH", "IJ", "KL", "MN", "OP", "RS"};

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
void SendMenuEntry(char letter) {
  const RankList& list = ShownRankings().Lists[BulletinOfLetter(static_cast<std::uint8_t>(letter))];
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

// An entry of row 18, in the style of the entries above it.
void SendKeyEntry(char key, const Text255& title) {
  Send(Cyan, "     (");
  Send(LightCyan, std::string_view(&key, 1));
  Send(Cyan, ") ");
  Send(LightBlue, "-");
  Send(LightCyan, title);
}

// The lists the key turns to; a blank first, as every list's title has.
void SendPeriodEntry() {
  const std::optional<Period> next = NextShownPeriod();
  SendKeyEntry('T', next ? " " + Text255(PeriodHeading(*next)) + "'s Lists" : Text255(" All-Time Lists"));
  const int blanks = TitleWidth - static_cast<int>(next ? PeriodHeading(*next).size() + 9 : 15);
  if (blanks > 0) Send(Black, RepeatChar(static_cast<std::uint8_t>(blanks), ' '));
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

void RunBulletinMenu(const Standing& standing) {
  for (;;) {
    ShowBulletinMenu();
    const std::uint8_t letter = ReadBulletinLetter();
    if (letter == QuitKey) QuitToBbs();
    if (letter == PeriodsKey) {
      TurnToNextPeriod();
      continue;
    }
    if (letter == StandingKey) {
      ShowStanding(standing);
      continue;
    }
    ShowBulletin(BulletinOfLetter(letter));
  }
}

void ShowBulletinMenu() {
  ShowTitleScreen();
  SendLine(OnBlack, Black, Steady, " ");
  for (const std::string_view pair : LetterRows) {
    for (const char letter : pair) SendMenuEntry(letter);
    NewLine();
  }
  if (PeriodListsRanked()) SendPeriodEntry();
  SendKeyEntry('Y', " Your Standing");
  NewLine();
  SendPrompt();
  SendArrows();
}

std::uint8_t ReadBulletinLetter() {
  std::uint8_t key = CapitalKey();
  while ((key < 'A' || key > 'S') && key != StandingKey && (key != PeriodsKey || !PeriodListsRanked())) {
    GotoRowCol(Row{19}, Column{39});
    key = CapitalKey();
  }
  return key;
}

int BulletinOfLetter(std::uint8_t letter) {
  // Q quits, so R and S follow P.
  if (letter <= 'P') return letter - 'A' + 1;
  return letter - 'A';
}

char LetterOfBulletin(int listNumber) {
  return static_cast<char>(listNumber <= 16 ? 'A' + listNumber - 1 : 'A' + listNumber);
}

void TurnToNextPeriod() {
  ShowLists(NextShownPeriod());
  StoreStatusTemplates();
  if (Session.StatusLineOn) DrawStatusLine();
}

void QuitToBbs() {
  ClearScreen();
  EndProgram(ExitReason::Normal);
}
