/*
 * Turns a standing's numbers into texts. StandingRows makes one row per measure for either the top
 * or the lowest lists, with NextText wording the distance to the user above; StandingReport runs
 * both sets of rows through ReportLine, for all time and then for each period if periods were
 * counted. Titles and units come from the global Rankings, whichever period a row belongs to.
 */
#include "app/standing_rows.h"

#include <array>
#include <string_view>

#include "ranking/period_lists.h"

namespace {

constexpr std::array<std::string_view, MeasureCount> MeasureLabels{
    "Messages posted", "Posts per call", "Calls",       "Minutes online", "Uploads",
    "Downloads",       "Private mail",   "KB uploaded", "KB downloaded",
};

// What passing the user above takes; with the value above in front of it unless short.
std::string NextText(const ListPlace& place, std::int64_t value, bool lowest, bool withAbove) {
  // With nobody above, a listed user is first; an unlisted one gets an empty text, which makes
  // ReportLine leave out the "next place up" part.
  if (!place.Above) return place.Listed ? "first place" : "";
  const std::string above = withAbove ? GroupedNumber(*place.Above) + ", " : "";
  // No count goes below zero: a tie at 0 in a lowest list cannot be passed.
  if (lowest && place.ToPass > value) return above + "out of reach";
  // In a lowest list a smaller value ranks higher, hence "fewer": with a value of 5 and 3 to pass
  // this gives "3 fewer", while 0 with 1 to pass has already returned "out of reach".
  return above + GroupedNumber(place.ToPass) + (lowest ? " fewer" : " more");
}

std::string ReportLine(const StandingRow& row) {
  const RankList& list = Rankings.Lists[row.ListNumber];
  // Skips the title's leading blank, so a title must have at least one character.
  std::string line = std::string(list.Title.View().substr(1)) + ": ";
  if (!row.NotKept.empty()) return line + row.NotKept + "\n";
  line += row.Place + ", " + row.Value;
  // This must match the text StandingRows sets for a missing value, or the unit would be added
  // after it.
  if (row.Value != "no calls") line += list.Unit.Str();
  if (row.InTheTen) line += IsTopList(row.ListNumber) ? ", in the top ten" : ", in the lowest ten";
  if (!row.Next.empty()) line += "; next place up " + row.Next;
  return line + "\n";
}

std::string ReportOfTable(const Standing& standing, const TableStanding& table, std::string_view heading,
                          std::optional<Period> period) {
  std::string report = std::string(heading) + "\n";
  if (!table.Counted) return report + "  " + NothingCountedText(*period) + "\n";
  for (const bool lowest : {false, true}) {
    for (const StandingRow& row : StandingRows(table, standing.Kept, lowest)) report += "  " + ReportLine(row);
  }
  return report;
}

}  // namespace

std::string GroupedNumber(std::int64_t number) {
  const std::string digits = std::to_string(number);
  const std::size_t sign = number < 0 ? 1 : 0;
  std::string grouped = digits.substr(0, sign);
  for (std::size_t index = sign; index < digits.size(); ++index) {
    // The digits left, this one included, decide the comma: 1204 gets one before the 2, where
    // three remain. The test against sign keeps 123 from becoming ",123" and -123 from becoming
    // "-,123".
    if (index > sign && (digits.size() - index) % 3 == 0) grouped += ',';
    grouped += digits[index];
  }
  return grouped;
}

std::vector<StandingRow> StandingRows(const TableStanding& table, const MeasuresKept& kept, bool lowest) {
  std::vector<StandingRow> rows;
  for (int measure = 0; measure < MeasureCount; ++measure) {
    StandingRow row;
    // Top and lowest lists alternate: measure 0 has lists 1 and 2, measure 8 has 17 and 18.
    row.ListNumber = measure * 2 + (lowest ? 2 : 1);
    row.Measure = MeasureLabels[static_cast<std::size_t>(measure)];
    if (!kept.KeepsList(row.ListNumber)) {
      // The other texts stay empty in such a row, so NotKept has to be checked before they are
      // used.
      row.NotKept = NotKeptText(row.ListNumber).Str();
      rows.push_back(row);
      continue;
    }
    const ListPlace& place = table.Places[row.ListNumber];
    const std::optional<std::int64_t>& value = table.Values[static_cast<std::size_t>(measure)];
    row.Value = value ? GroupedNumber(*value) : "no calls";
    row.Place =
        place.Listed ? '#' + GroupedNumber(place.Rank()) + " of " + GroupedNumber(place.Of) : "not in this list";
    row.Next = value ? NextText(place, *value, lowest, true) : "";
    row.NextShort = value ? NextText(place, *value, lowest, false) : "";
    row.InTheTen = place.Listed && place.Rank() <= RankedEntries;
    rows.push_back(row);
  }
  return rows;
}

// The pointer leads into the standing passed in and is valid only as long as that is.
const TableStanding* ShownTable(const Standing& standing, std::optional<Period> shown) {
  if (!shown) return &standing.AllTime;
  if (!standing.PeriodsCounted) return nullptr;
  return &standing.Periods[IndexOf(*shown)];
}

std::string NothingCountedText(Period period) {
  return "Nothing of yours was counted for " + std::string(PeriodHeading(period));
}

std::string StandingReport(const Standing& standing) {
  std::string report = standing.Utf8Name + ", user #" + GroupedNumber(standing.UserNumber) + "\n";
  report += ReportOfTable(standing, standing.AllTime, "All Time", std::nullopt);
  if (!standing.PeriodsCounted) return report;
  for (const Period period : AllPeriods) {
    report += ReportOfTable(standing, standing.Periods[IndexOf(period)], PeriodHeading(period), period);
  }
  return report;
}
