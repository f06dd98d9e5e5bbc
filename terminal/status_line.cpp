/*
 * Draws the sysop's two-row bar on the local screen and switches between its pages. The templates,
 * the page number and the on/off flag live in Session, so a page can be built long before it is
 * drawn. A draw gathers the live values once, remakes page 3, expands both templates of the chosen
 * page and writes them, then puts the local cursor back where it was. Pages 2 and 4 hold fixed
 * text until BuildStatusPages runs again.
 */
#include "terminal/status_line.h"

#include <string_view>

#include "localscreen/local_console.h"
#include "screen/blocks.h"
#include "screen/video.h"
#include "session/format.h"
#include "session/session.h"
#include "session/text_ops.h"

namespace {

using StatusText = PString<78>;

constexpr std::uint8_t BarAttribute = 0x70;
constexpr Row TopRow{24};
constexpr Row BottomRow{25};
// Still a page number IsPage accepts; only SelectStatusPage gives it its hiding effect.
constexpr std::uint8_t HiddenPage = 10;

struct MacroValues {
  Text255 MinutesLeft;
  Text255 Security;
  Text255 Time;
  Text255 Ansi;
  Text255 Speed;
};

MacroValues CurrentValues() {
  MacroValues values;
  values.MinutesLeft = PadRight(LongToText(Session.MinutesLeft) + " Min", 8);
  // The cast bounds the number to 0-65535, at most five digits, which is the width of the field.
  values.Security = PadRight(LongToText(static_cast<std::uint16_t>(Session.SecurityLevel)), 5);
  values.Time = LeftPart(TimeText(), 5);
  // Both texts are six characters long, so what follows ~A in a template keeps its column.
  values.Ansi = Session.GraphicsMode == 1 ? "[ANSI]" : "      ";
  values.Speed = PadRight(FirstWords(ProperCase(Session.BaudText), 1) + " Bps", 10);
  return values;
}

const Text255* MacroValue(const MacroValues& values, char letter) {
  switch (letter) {
    case 'R': return &values.MinutesLeft;
    case 'S': return &values.Security;
    case 'C': return &values.Time;
    case 'A': return &values.Ansi;
    case 'B': return &values.Speed;
    default: return nullptr;
  }
}

// Every "~" goes: a macro becomes its value, any other "~" a "?". A value
// never brings back a macro (ProperCase leaves no capital after a "~"), so
// the loop ends.
StatusText Expand(StatusText line, const MacroValues& values) {
  for (std::size_t tilde = line.View().find('~'); tilde != std::string_view::npos; tilde = line.View().find('~')) {
    const std::string_view text = line.View();
    // A "~" at the very end has no letter after it; '\0' matches no macro, so it becomes "?".
    const char next = tilde + 1 < text.size() ? text[tilde + 1] : '\0';
    Text255 expanded(text.substr(0, tilde));
    if (const Text255* value = MacroValue(values, next)) {
      expanded.Append(*value);
      expanded.Append(text.substr(tilde + 2));
    } else {
      expanded.Append('?');
      expanded.Append(text.substr(tilde + 1));
    }
    // The text view points into line, so line may change only once expanded is complete. The next
    // search starts again from the front: "~C ~x" becomes "12:34 ~x", then "12:34 ?x".
    line = expanded;
  }
  return line;
}

void RebuildPageThree() {
  Session.StatusTop[3] = "Program started on: " + Session.StartDate + " at " + LeftPart(Session.StartTime, 5) +
                         "   Current Time : ~C   ~R Left";
  Session.StatusBottom[3] = Text255("Flags:  A:[        ]  B:[        ]  C:[        ]  D:[        ]   [Snoop ") +
                            (Session.Snoop ? "ON" : "OFF") + "]";
}

// A name's "~" shows as a stray one does, as "?", and never as a macro's value.
Text255 WithoutMacros(const Text255& name) {
  Text255 shown;
  for (const char character : name.View()) shown.Append(character == '~' ? '?' : character);
  return shown;
}

// Page 4 names the caller when the drop file does, the real name below only
// when the top row shows another; otherwise it stays empty.
void BuildCallerPage() {
  const Text255 caller = CallerName();
  const Text255 realName = Session.CallerRealName;
  // The template goes through Expand at every draw. Left as it is, "Jo~Smith" would show the
  // security level between "Jo" and "mith"; this way it shows "Jo?Smith".
  Session.StatusTop[4] = caller.Empty() ? Text255{} : "Caller : " + WithoutMacros(caller);
  Session.StatusBottom[4] =
      realName.Empty() || realName == caller ? Text255{} : "Real Name : " + WithoutMacros(realName);
}

// Guards the one-based page arrays: for page 0 or 11 a draw leaves the bar blank.
bool IsPage(std::uint8_t page) { return page >= 1 && page <= OneBased<StatusText, 10>::Size(); }

}  // namespace

void DrawStatusLine() {
  const LocalPosition cursor = LocalCursor();
  DrawWindow(Column{1}, TopRow, Column{80}, BottomRow, Black, OnLightGrey, FrameBlank);
  const MacroValues values = CurrentValues();
  // Must come before the templates are read, or page 3 would show an old Snoop state.
  RebuildPageThree();
  const std::uint8_t page = Session.StatusPage;
  if (IsPage(page)) {
    ScreenWrite(Column{2}, TopRow, BarAttribute, Expand(Session.StatusTop[page], values).View());
    ScreenWrite(Column{2}, BottomRow, BarAttribute, Expand(Session.StatusBottom[page], values).View());
  }
  SetLocalCursor(Row{cursor.Row}, Column{cursor.Column});
}

void SelectStatusPage(std::uint8_t page) {
  Session.StatusLineOn = true;
  Session.StatusPage = page;
  if (page == HiddenPage) {
    Session.StatusLineOn = false;
    // Clearing the rows must not move the place where the next local text lands.
    const LocalPosition cursor = LocalCursor();
    ClearLocalRows(TopRow, BottomRow);
    SetLocalCursor(Row{cursor.Row}, Column{cursor.Column});
  }
  if (Session.StatusLineOn) DrawStatusLine();
}

void BuildStatusPages() {
  Session.StatusTop[2] = "BBS Name:   " + ProperCase(Session.BoardName);
  Session.StatusBottom[2] = "Sysop Name: " + ProperCase(Session.SysopName);
  BuildCallerPage();
}
