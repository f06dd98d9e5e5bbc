#include "app/lists_html.h"

#include <string_view>

#include "app/bulletin_menu.h"
#include "platform/cp437.h"
#include "ranking/list_set.h"
#include "ranking/rank_tables.h"
#include "session/text_ops.h"

namespace {

// The PC colours of the bulletins: 1 blue the dot leaders (after the names), 3 cyan the ranks,
// 9 light blue the rules and units, 11 light cyan the header, names and values.
constexpr std::string_view Head = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta name="color-scheme" content="dark">
<link rel="icon" href="data:,">
<style>
body { margin: 0; padding: 1rem; background: #000; color: #aaa;
  font-family: "DejaVu Sans Mono", Menlo, Consolas, monospace; line-height: 1.5; }
header { max-width: 80rem; margin: 0 auto 1.5rem; text-align: center;
  border-top: 1px solid #55f; border-bottom: 1px solid #55f; }
h1 { margin: .5rem 0; font-size: 1.3rem; color: #5ff; overflow-wrap: anywhere; }
header p { margin: .5rem 0; color: #5ff; }
main { max-width: 80rem; margin: 0 auto; display: grid; gap: 1.5rem 2rem;
  grid-template-columns: repeat(auto-fill, minmax(min(100%, 30rem), 1fr)); }
h2 { margin: 0 0 .5rem; padding-bottom: .25rem; font-size: 1rem; color: #5ff; border-bottom: 1px solid #55f; }
.letter { color: #0aa; }
ol { list-style: none; margin: 0; padding: 0; }
li { display: flex; align-items: baseline; gap: .5ch; }
.rank { color: #0aa; min-width: 3ch; text-align: right; }
.name { flex: 1; display: flex; align-items: baseline; color: #5ff; overflow-wrap: anywhere; white-space: pre-wrap; }
.name::after { content: ""; flex: 1; min-width: 1ch; margin-left: .5ch; border-bottom: 2px dotted #00a; }
.amount { white-space: pre; }
.value { color: #5ff; }
.unit { color: #55f; }
.not-kept { margin: 0; color: #5ff; }
.boards { margin: .25rem 0 0; color: #0aa; font-size: .9rem; }
</style>
)";

// With periods: a heading of the grid's whole width before each period's lists.
constexpr std::string_view PeriodStyle = R"(<style>
nav { margin: .5rem 0; }
nav a { color: #5ff; margin: 0 .75ch; }
h2.period { grid-column: 1 / -1; margin: 1rem 0 0; font-size: 1.15rem; color: #5ff; border-bottom: 2px solid #55f; }
.from { color: #0aa; font-size: .9rem; font-weight: normal; }
</style>
)";

// UTF-8 text as HTML text.
std::string EscapedUtf8(std::string_view utf8) {
  std::string html;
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

std::string Span(std::string_view kind, const std::string& text) {
  return "<span class=\"" + std::string(kind) + "\">" + text + "</span>";
}

std::string Entry(const RankList& list, int entry) {
  return "<li>" + Span("rank", std::to_string(entry) + ".") + Span("name", EscapedUtf8(Utf8NameOf(list, entry))) +
         Span("amount", Span("value", std::to_string(list.Values[entry])) + Span("unit", Escaped(list.Unit.View()))) +
         "</li>\n";
}

// A league's list names the boards it counts, so that a board left out is seen to be.
std::string CountedBoards(const ListScope& scope, bool league, int number) {
  if (!league) return "";
  std::string boards;
  for (const std::string& board : scope.Boards[number - 1]) boards += (boards.empty() ? "" : ", ") + EscapedUtf8(board);
  return "<p class=\"boards\">Boards counted: " + (boards.empty() ? std::string("none") : boards) + "</p>\n";
}

// Ids start with the period's key: "list-5", "month-list-5".
std::string Section(const ListScope& scope, bool league, int number, const std::string& prefix) {
  const RankList& list = scope.Tables.Lists[number];
  const std::string id = std::to_string(number);
  std::string html = "<section id=\"" + prefix + "list-" + id + "\" aria-labelledby=\"" + prefix + "title-" + id +
                     "\">\n<h2 id=\"" + prefix + "title-" + id + "\">" +
                     Span("letter", std::string(1, LetterOfBulletin(number))) + " " +
                     Escaped(TrimLeft(list.Title).View()) + "</h2>\n<ol>\n";
  const std::string boards = CountedBoards(scope, league, number);
  if (!list.Kept)
    return html + "</ol>\n<p class=\"not-kept\">" + Escaped(NotKeptText(number).View()) + "</p>\n" + boards +
           "</section>\n";
  for (int entry = 1; entry <= RankedEntries; ++entry) html += Entry(list, entry);
  return html + "</ol>\n" + boards + "</section>\n";
}

// A title may not be blank.
std::string BoardName(const Text255& board) {
  const std::string name = Escaped(TrimRight(TrimLeft(board)).View());
  return name.empty() ? "Valdrek" : name;
}

std::string Sections(const ListScope& scope, bool league, const std::string& prefix) {
  std::string html;
  for (int number = 1; number <= RankListCount; ++number) html += Section(scope, league, number, prefix);
  return html;
}

// A link to each period's lists, all time's first.
std::string PeriodLinks(const ListSet& set) {
  std::string html = "<nav><a href=\"#all-time\">All Time</a>";
  for (auto scope = set.Scopes.begin() + 1; scope != set.Scopes.end(); ++scope) {
    const Period period = *scope->Of;
    html += "<a href=\"#" + std::string(PeriodKey(period)) + "\">" + std::string(PeriodHeading(period)) + "</a>";
  }
  return html + "</nav>\n";
}

std::string PeriodHeadingOf(Period period, std::int32_t rankedOn) {
  const std::int32_t start = PeriodStart(period, rankedOn);
  return "<h2 class=\"period\" id=\"" + std::string(PeriodKey(period)) + "\">" + std::string(PeriodHeading(period)) +
         " <span class=\"from\">from <time datetime=\"" + DayText(start) + "\">" + DayShown(DateOfDay(start)) +
         "</time></span></h2>\n";
}

}  // namespace

std::string ListsHtml(const ListSet& set, const RankingTime& ranked) {
  const bool periods = set.HasPeriods();
  const std::string board = BoardName(set.Board);
  const std::string heading = set.League ? board + " League" : board;
  std::string html(Head);
  if (periods) html += PeriodStyle;
  html += "<title>" + heading + " \u2013 top lists</title>\n</head>\n<body>\n<header>\n<h1>" + heading + "</h1>\n";
  html += "<p>Ranked <time datetime=\"" + ranked.Iso + "\">" + ranked.Shown + "</time></p>\n";
  if (periods) html += PeriodLinks(set);
  html += "</header>\n<main>\n";
  if (periods) html += "<h2 class=\"period\" id=\"all-time\">All Time</h2>\n";
  html += Sections(set.Scopes.front(), set.League, "");
  for (auto scope = set.Scopes.begin() + 1; scope != set.Scopes.end(); ++scope) {
    const Period period = *scope->Of;
    html += PeriodHeadingOf(period, set.RankedOn) + Sections(*scope, set.League, std::string(PeriodKey(period)) + "-");
  }
  return html + "</main>\n</body>\n</html>\n";
}
