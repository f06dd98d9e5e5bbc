#include "app/lists_html.h"

#include <algorithm>

#include "history/periods.h"
#include "platform/cp437.h"
#include "session/text_ops.h"
#include "userbase/measures.h"

namespace {

// The PC colours of the bulletins: 1 blue the frames and bars' track, 3 cyan
// the ranks, 9 light blue the rules, units and bars, 11 light cyan the
// header, names and values, 14 yellow the daily lines.
constexpr std::string_view Head = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta name="color-scheme" content="dark">
<link rel="icon" href="data:,">
<style>
body { margin: 0; padding: 1rem; background: #000; color: #aaa;
  font: .875rem/1.35 "DejaVu Sans Mono", Menlo, Consolas, monospace; }
header { max-width: 110rem; margin: 0 auto 1rem; text-align: center;
  border-top: 1px solid #55f; border-bottom: 1px solid #55f; }
h1 { margin: .5rem 0; font-size: 1.3rem; color: #5ff; overflow-wrap: anywhere; }
header p { margin: .5rem 0; color: #5ff; }
main { max-width: 110rem; margin: 0 auto; }
.lists { display: grid; gap: 1rem;
  grid-template-columns: repeat(auto-fill, minmax(min(100%, 19rem), 1fr)); }
.list { min-width: 0; padding: .5rem .6rem .6rem; border: 1px solid #00a; }
.head { display: flex; flex-wrap: wrap; align-items: baseline; justify-content: space-between; gap: 0 1ch;
  margin-bottom: .4rem; padding-bottom: .2rem; border-bottom: 1px solid #55f; }
h2 { margin: 0; font-size: 1rem; color: #5ff; }
.letter { color: #0aa; }
.unit { color: #55f; }
ol { list-style: none; margin: 0; padding: 0; }
li { display: grid; grid-template-columns: 3ch minmax(0, 1fr) auto; column-gap: .75ch; align-items: center;
  min-height: 1.6em; }
.charted li { grid-template-columns: 3ch minmax(0, 1fr) auto 4rem; }
.rank { color: #0aa; text-align: right; }
.name { color: #5ff; overflow-wrap: anywhere; white-space: pre-wrap; }
.value { color: #5ff; text-align: right; }
.bar { grid-column: 2 / 4; height: 3px; margin-top: 1px; background: #55f; }
.empty .rank { color: #555; }
.spark { grid-column: 4; grid-row: 1 / 3; width: 4rem; height: 1.25rem; }
.spark path { fill: none; stroke: #ff5; stroke-width: 1.25px; stroke-linejoin: round;
  vector-effect: non-scaling-stroke; }
.not-kept { margin: 0; color: #5ff; }
.nobody { margin: 0; color: #0aa; }
</style>
)";

// A league's: the boards each list counts, under it.
constexpr std::string_view LeagueStyle = R"(<style>
.boards { margin: .4rem 0 0; color: #0aa; font-size: .8rem; }
</style>
)";

// With periods: the tabs, radio buttons hidden behind their labels, and one
// panel shown at a time.
constexpr std::string_view TabStyle = R"(<style>
.pick { position: absolute; opacity: 0; pointer-events: none; }
nav { display: flex; flex-wrap: wrap; justify-content: center; gap: .5rem; margin: .75rem 0; }
nav label { padding: .2rem .8rem; border: 1px solid #55f; color: #5ff; cursor: pointer; }
.period { display: none; }
.from { margin: 0 0 .75rem; color: #0aa; text-align: center; }
.from + .from { margin-top: -.5rem; font-size: .8rem; }
)";

// UTF-8 text as HTML text.
std::string EscapedUtf8(std::string_view utf8) {
  std::string html;
  // Going byte by byte is right for UTF-8: each byte of a multi-byte character is 0x80 or above,
  // so none can be taken for one of the four ASCII characters replaced here. The quote is replaced
  // too, so the result also fits inside a double-quoted attribute.
  for (const char character : utf8) {
    switch (character) {
      case '&': html += "&amp;"; break;
      case '<': html += "&lt;"; break;
      case '>': html += "&gt;"; break;
      case '"': html += "&quot;"; break;
      default: html += character;
    }
  }
  return html;
}

// The text of a CP437 field as HTML text.
std::string Escaped(std::string_view cp437) { return EscapedUtf8(Cp437ToUtf8(cp437)); }

// The text goes in as it stands, so the caller must have escaped it. Escaping here as well would
// show "&amp;" on the page for a plain "&".
std::string Span(std::string_view kind, const std::string& text) {
  return "<span class=\"" + std::string(kind) + "\">" + text + "</span>";
}

// The largest value a user holds in the list: the bars' full length.
std::int64_t LongestBar(const RankList& list) {
  std::int64_t longest = 0;
  for (int entry = 1; entry <= RankedEntries; ++entry) {
    if (list.Holders[entry]) longest = std::max(longest, list.Values[entry]);
  }
  return longest;
}

// One scale for a list's lines, so that they compare.
std::int64_t HighestDay(const OneBased<DailyValues, RankedEntries>& entries) {
  std::int64_t highest = 1;
  for (const DailyValues& days : entries) {
    for (const std::optional<std::int64_t>& value : days) highest = std::max(highest, value.value_or(0));
  }
  return highest;
}

// The days on a line 20 high, the highest at the top; a day without a value
// breaks the line. A point in the middle of a level run adds nothing to it.
std::string Sparkline(const DailyValues& days, std::int64_t highest) {
  constexpr int Height = 20;
  const auto height = [&](std::size_t day) {
    const auto share = static_cast<double>(std::max<std::int64_t>(*days[day], 0)) / static_cast<double>(highest);
    return Height - static_cast<int>(share * Height + 0.5);
  };
  const auto has = [&](std::size_t day) { return day < days.size() && days[day].has_value(); };
  std::string path;
  for (std::size_t day = 0; day < days.size(); ++day) {
    if (!days[day]) continue;
    const bool starts = day == 0 || !days[day - 1];
    const int y = height(day);
    if (!starts && has(day + 1) && height(day - 1) == y && height(day + 1) == y) continue;
    if (starts) {
      path += 'M';
    } else if (path.back() != 'L') {
      path += ' ';
    }
    path += std::to_string(day) + ',' + std::to_string(y);
    if (starts && has(day + 1)) path += 'L';
  }
  return "<svg class=\"spark\" viewBox=\"0 -1 " + std::to_string(days.size() - 1) + " " + std::to_string(Height + 2) +
         "\" preserveAspectRatio=\"none\" aria-hidden=\"true\"><path d=\"" + path + "\"/></svg>";
}

// A line needs two days at least.
bool Charted(const PageTab& tab) { return tab.Series != nullptr && tab.Series->Days >= 2; }

// A place no user took shows its rank alone.
std::string Entry(const RankList& list, int entry, std::int64_t longest, const DailyValues* days,
                  std::int64_t highestDay) {
  const std::string rank = Span("rank", std::to_string(entry) + ".");
  if (!list.Holders[entry]) return "<li class=\"empty\">" + rank + "</li>\n";
  const std::int64_t value = list.Values[entry];
  const double share =
      longest > 0 ? static_cast<double>(std::max<std::int64_t>(value, 0)) / static_cast<double>(longest) : 0;
  std::string html =
      "<li>" + rank + Span("name", EscapedUtf8(Utf8NameOf(list, entry))) + Span("value", std::to_string(value)) +
      "<div class=\"bar\" style=\"width:" + std::to_string(static_cast<int>(share * 100 + 0.5)) + "%\"></div>";
  if (days != nullptr && days->size() >= 2) html += Sparkline(*days, highestDay);
  return html + "</li>\n";
}

// A list's places, or why it has none.
std::string Places(const PageTab& tab, int number) {
  const RankList& list = tab.Lists->Lists[number];
  if (!list.Kept) return "<p class=\"not-kept\">" + Escaped(NotKeptText(number).View()) + "</p>\n";
  // Ten empty places would say it ten times, in every list of a period just
  // begun; the first place is the last to be empty.
  if (!list.Holders[1]) return "<p class=\"nobody\">No one in this list yet</p>\n";
  const OneBased<DailyValues, RankedEntries>* series = Charted(tab) ? &tab.Series->Entries[number] : nullptr;
  const std::int64_t highestDay = series ? HighestDay(*series) : 1;
  const std::int64_t longest = LongestBar(list);
  std::string html = "<ol>\n";
  for (int entry = 1; entry <= RankedEntries; ++entry) {
    html += Entry(list, entry, longest, series ? &(*series)[entry] : nullptr, highestDay);
  }
  return html + "</ol>\n";
}

// A league's list names the boards it counts, so that a board left out is seen to be.
std::string CountedBoards(const PageTab& tab, int number) {
  if (tab.Boards == nullptr) return "";
  std::string boards;
  for (const std::string& board : (*tab.Boards)[number - 1]) {
    boards += (boards.empty() ? "" : ", ") + EscapedUtf8(board);
  }
  return "<p class=\"boards\">Boards counted: " + (boards.empty() ? std::string("none") : boards) + "</p>\n";
}

// Ids start with the tab's key: "list-5" for all time, "month-list-5".
std::string Section(const PageTab& tab, int number, const std::string& prefix) {
  const RankList& list = tab.Lists->Lists[number];
  const std::string html =
      "<section class=\"list\" id=\"" + prefix + "list-" + std::to_string(number) + "\" aria-labelledby=\"" + prefix +
      "title-" + std::to_string(number) + "\">\n<div class=\"head\"><h2 id=\"" + prefix + "title-" +
      std::to_string(number) + "\">" + Span("letter", std::string(1, LetterOfList(number))) + " " +
      Escaped(TrimLeft(list.Title).View()) + "</h2>" + Span("unit", Escaped(TrimLeft(list.Unit).View())) + "</div>\n";
  return html + Places(tab, number) + CountedBoards(tab, number) + "</section>\n";
}

std::string Lists(const PageTab& tab, const std::string& prefix) {
  std::string html = Charted(tab) ? "<div class=\"lists charted\">\n" : "<div class=\"lists\">\n";
  for (int number = 1; number <= RankListCount; ++number) html += Section(tab, number, prefix);
  return html + "</div>\n";
}

// A title may not be blank.
std::string BoardName(const ListsPage& page) {
  const std::string name = Escaped(TrimRight(TrimLeft(Text255(page.BoardName))).View());
  return name.empty() ? "Valdrek" : name;
}

// Each tab's radio button is picked by its label; the rules that show the
// panel picked and mark its label follow from the tabs' keys.
std::string TabRules(const ListsPage& page) {
  std::string css(TabStyle);
  for (const PageTab& tab : page.Tabs) {
    const std::string pick = "#pick-" + tab.Key;
    const std::string label = " ~ header label[for=\"pick-" + tab.Key + "\"]";
    // An id may start with a digit ("7days"), which a CSS id selector may not.
    css += pick + ":checked ~ main [id=\"" + tab.Key + "\"] { display: block; }\n";
    css += pick + ":checked" + label + " { background: #00a; color: #ff5; }\n";
    css += pick + ":focus-visible" + label + " { outline: 2px solid #ff5; }\n";
  }
  return css + "</style>\n";
}

std::string Picks(const ListsPage& page) {
  std::string html;
  for (const PageTab& tab : page.Tabs) {
    html += "<input class=\"pick\" type=\"radio\" name=\"tab\" id=\"pick-" + tab.Key + "\"" +
            (&tab == &page.Tabs.front() ? " checked" : "") + ">\n";
  }
  return html;
}

std::string TabLabels(const ListsPage& page) {
  std::string html = "<nav>";
  for (const PageTab& tab : page.Tabs)
    html += "<label for=\"pick-" + tab.Key + "\">" + EscapedUtf8(tab.Heading) + "</label>";
  return html + "</nav>\n";
}

std::string DayTime(std::int32_t day) {
  return "<time datetime=\"" + DayText(day) + "\">" + DayShown(DateOfDay(day)) + "</time>";
}

std::string Panel(const PageTab& tab, bool first) {
  std::string html =
      "<section class=\"period\" id=\"" + tab.Key + "\" aria-label=\"" + EscapedUtf8(tab.Heading) + "\">\n";
  html += "<p class=\"from\">" + EscapedUtf8(tab.Heading);
  if (tab.From) html += " from " + DayTime(*tab.From);
  html += "</p>\n";
  if (Charted(tab)) {
    const std::int32_t last = tab.Series->First + tab.Series->Days - 1;
    html += "<p class=\"from\">Lines: each day from " + DayTime(tab.Series->First) + " to " + DayTime(last) +
            "; ratios as they stood</p>\n";
  }
  return html + Lists(tab, first ? "" : tab.Key + "-") + "</section>\n";
}

}  // namespace

std::string ListsHtml(const ListsPage& page) {
  const bool tabs = page.Tabs.size() > 1;
  const std::string board = page.League ? BoardName(page) + " League" : BoardName(page);
  std::string html(Head);
  if (page.League) html += LeagueStyle;
  if (tabs) html += TabRules(page);
  html += "<title>" + board + " \u2013 top lists</title>\n</head>\n<body>\n";
  if (tabs) html += Picks(page);
  html += "<header>\n<h1>" + board + "</h1>\n";
  html += "<p>Ranked <time datetime=\"" + page.Ranked.Iso + "\">" + page.Ranked.Shown + "</time></p>\n";
  if (tabs) html += TabLabels(page);
  html += "</header>\n<main>\n";
  if (tabs) {
    for (const PageTab& tab : page.Tabs) html += Panel(tab, &tab == &page.Tabs.front());
  } else if (!page.Tabs.empty()) {
    html += Lists(page.Tabs.front(), "");
  }
  return html + "</main>\n</body>\n</html>\n";
}
