#include "app/standing_rows.h"

#include <array>
#include <string_view>

#include "ranking/period_lists.h"

namespace {

constexpr std::array<std::string_view, MeasureCount> MeasureLabels{
    "Messages posted", "Posts per call", "Calls",       "Minutes online", "Uploads",
    "Downloads",       "Private mail",   "KB uploaded", "KB downloaded",
};

std::string NextText(const ListPlace& place, bool lowest) {
  if (!place.Above) return place.Listed ? "first place" : "";
  return GroupedNumber(*place.Above) + ", " + GroupedNumber(place.ToPass) + (lowest ? " fewer" : " more");
}

}  // namespace

std::string GroupedNumber(std::int64_t number) {
  const std::string digits = std::to_string(number);
  const std::size_t sign = number < 0 ? 1 : 0;
  std::string grouped = digits.substr(0, sign);
  for (std::size_t index = sign; index < digits.size(); ++index) {
    if (index > sign && (digits.size() - index) % 3 == 0) grouped += ',';
    grouped += digits[index];
  }
  return grouped;
}

std::vector<StandingRow> StandingRows(const TableStanding& table, const MeasuresKept& kept, bool lowest) {
  std::vector<StandingRow> rows;
  for (int measure = 0; measure < MeasureCount; ++measure) {
    StandingRow row;
    row.ListNumber = measure * 2 + (lowest ? 2 : 1);
    row.Measure = MeasureLabels[static_cast<std::size_t>(measure)];
    if (!kept.KeepsList(row.ListNumber)) {
      row.NotKept = NotKeptText(row.ListNumber).Str();
      rows.push_back(row);
      continue;
    }
    const ListPlace& place = table.Places[row.ListNumber];
    const std::optional<std::int64_t>& value = table.Values[static_cast<std::size_t>(measure)];
    row.Value = value ? GroupedNumber(*value) : "no calls";
    row.Place =
        place.Listed ? "#" + GroupedNumber(place.Rank()) + " of " + GroupedNumber(place.Of) : "not in this list";
    row.Next = value ? NextText(place, lowest) : "";
    row.InTheTen = place.Listed && place.Rank() <= RankedEntries;
    rows.push_back(row);
  }
  return rows;
}

const TableStanding* ShownTable(const Standing& standing) {
  if (!ShownPeriod()) return &standing.AllTime;
  if (!standing.PeriodsCounted) return nullptr;
  return &standing.Periods[IndexOf(*ShownPeriod())];
}

std::string NothingCountedText(Period period) {
  return "Nothing of yours was counted for " + std::string(PeriodHeading(period));
}
