#include "app/bulletins.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "app/shown_lists.h"
#include "ranking/rank_tables.h"
#include "ranking/stats_config.h"
#include "screen/video.h"
#include "session/text_ops.h"
#include "terminal/input.h"
#include "terminal/output.h"
#include "userbase/user_base_kind.h"

namespace {

constexpr std::string_view TopLeft = "\xDA";
constexpr std::string_view TopRight = "\xBF";
constexpr std::string_view BottomLeft = "\xC0";
constexpr std::string_view BottomRight = "\xD9";
constexpr char Horizontal = '\xC4';
constexpr std::string_view LeftTee = "\xC3";
constexpr std::string_view RightTee = "\xB4";
constexpr std::string_view Square = "\xFE";

constexpr int BoxInnerWidth = 76;
constexpr int LeaderWidth = 34;
constexpr int HeaderWidth = 79;

constexpr std::string_view TitleText = " Valdrek ";
constexpr std::string_view VersionText = " Version " VALDREK_VERSION " ";
constexpr std::string_view ProjectCredit = " Valdrek Door Project for Linux BBSes ";

void Send(Foreground colour, const Text255& text) { SendText(OnBlack, colour, Steady, text); }
void SendEnd(Foreground colour, const Text255& text) { SendLine(OnBlack, colour, Steady, text); }

PString<80> Repeated(char character, int count) { return RepeatChar(static_cast<std::uint8_t>(count), character); }

// A box row: left tee, a run of lines, the text, a run of lines, right tee;
// the runs fill the inner width around the text.
void SendBoxRow(std::string_view text, Foreground textColour, int leftRun) {
  const int rightRun = BoxInnerWidth - static_cast<int>(text.size()) - leftRun;
  Send(LightBlue, LeftTee + Repeated(Horizontal, leftRun));
  Send(textColour, text);
  SendEnd(LightBlue, Repeated(Horizontal, rightRun) + RightTee);
}

// The version and credit rows give the shorter run to the left, the title
// row to the right.
int ShorterRun(std::string_view text) { return (BoxInnerWidth - static_cast<int>(text.size())) / 2; }
int LongerRun(std::string_view text) { return BoxInnerWidth - static_cast<int>(text.size()) - ShorterRun(text); }

Text255 RuleLine() { return " " + Repeated(Horizontal, 77); }

void SendCentredHeader(const Text255& header) {
  const int blanks = (HeaderWidth - static_cast<int>(header.Length())) / 2;
  for (int blank = 0; blank < blanks; ++blank) Send(LightCyan, " ");
  SendEnd(LightCyan, header);
}

void SendEntry(const RankList& list, int entry) {
  const PString<36>& name = list.Names[entry];
  Send(Cyan, Repeated(' ', 15));
  Send(Cyan, LongToText(entry));
  Send(Cyan, ". ");
  Send(LightCyan, name);
  // Entry 10's two-digit rank takes one dot, so every value starts in one column.
  const int dots = LeaderWidth - static_cast<int>(name.Length()) - (entry == RankedEntries ? 1 : 0);
  for (int dot = 0; dot < dots; ++dot) Send(Blue, ".");
  Send(LightCyan, LongToText(list.Values[entry]));
  SendEnd(LightBlue, list.Unit);
}

}  // namespace

void ShowTitleScreen(UserBaseKind ranked, const ShownLists& shown) {
  // The lists of a period say which in the title row.
  const std::optional<Text255> named = ListsNameShown(shown);
  const Text255 title = named ? " Valdrek: " + *named + " " : TitleText;
  ClearScreen();
  SendEnd(LightBlue, TopLeft + Repeated(Horizontal, BoxInnerWidth) + TopRight);
  SendBoxRow(title.View(), LightCyan, LongerRun(title.View()));
  SendBoxRow(VersionText, LightCyan, ShorterRun(VersionText));
  // The package whose users are ranked: a Telegard board sees the row it always has.
  const std::string rankedCredit = " Ranks the users of your " + std::string(ScreenNameOf(ranked)) + " BBS ";
  for (const std::string_view credit : {std::string_view(rankedCredit), ProjectCredit}) {
    SendBoxRow(credit, Cyan, ShorterRun(credit));
  }
  SendEnd(LightBlue, BottomLeft + Repeated(Horizontal, BoxInnerWidth) + BottomRight);
  NewLine();
}

void ShowBulletin(int listNumber, const ShownLists& shown) {
  SendBulletin(listNumber, shown);
  PressAKeyPrompt();
}

void SendBulletinHeading(const Text255& title, const ShownLists& shown) {
  ClearScreen();
  SendEnd(LightGrey, " ");
  SendEnd(LightBlue, RuleLine());
  SendCentredHeader(BoardNameShown(shown) + title);
  // A period's name goes in the row under the header, which is empty for all
  // time, so that no board's name pushes it out of the row.
  if (const std::optional<Text255> named = ListsNameShown(shown)) {
    SendCentredHeader(*named);
  } else {
    NewLine();
  }
  SendEnd(LightBlue, RuleLine());
  SendEnd(LightGrey, " ");
  SendEnd(LightGrey, " ");
}

void SendBulletin(int listNumber, const ShownLists& shown) {
  const RankList& list = RankingsShown(shown).Lists[listNumber];
  SendBulletinHeading(list.Title, shown);
  if (!list.Kept) {
    Send(Cyan, Repeated(' ', 15));
    SendEnd(LightCyan, NotKeptText(listNumber));
    return;
  }
  for (int entry = 1; entry <= RankedEntries; ++entry) SendEntry(list, entry);
}

void PressAKeyPrompt() {
  GotoRowCol(Row{21}, Column{1});
  SendEnd(Black, "");
  Send(Blue, " " + Text255(Square));
  Send(LightBlue, Square);
  Send(Cyan, Square);
  Send(LightCyan, Square);
  Send(White, " Press A Key ");
  Send(LightCyan, Square);
  Send(Cyan, Square);
  Send(LightBlue, Square);
  Send(Blue, Square);
  // Row 21 is blanked up to column 35 and the cursor waits in front of the bar.
  GotoRowCol(Row{21}, Column{1});
  SendEnd(Black, Repeated(' ', 35));
  GetKey();
}
