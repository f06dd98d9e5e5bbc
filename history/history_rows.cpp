/*
 * Turns a user's identity and counters into the values a history row holds, and reads the counters
 * back. EncodeCounters and DecodeCounters must stay each other's inverse and walk the counters in
 * the same order, as the bytes carry neither names nor a count. ReadDayCounters adds a check of
 * the day to the decoding.
 */
#include "history/history_rows.h"

#include <sqlite3.h>

#include "platform/ascii_case.h"

std::int64_t PersonOf(std::int64_t since, const PString<36>& name) {
  if (since != 0) return since;
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (const char character : name.View()) {
    hash = (hash ^ static_cast<unsigned char>(AsciiCapital(character))) * 16777619u;
  }
  // Runs from -1 for a hash of 0 down to -4294967296, so 0 is never given.
  return -1 - static_cast<std::int64_t>(hash);
}

std::size_t EncodeCounters(const Counters& values, unsigned char* out) {
  std::size_t length = 0;
  for (const std::int64_t value : values) {
    std::uint64_t bits = (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63);
    while (bits >= 0x80) {
      // 300 becomes 600 by zigzag and is stored as D8 04, the low seven bits first.
      out[length++] = static_cast<unsigned char>(bits | 0x80);
      bits >>= 7;
    }
    out[length++] = static_cast<unsigned char>(bits);
  }
  return length;
}

bool DecodeCounters(const unsigned char* bytes, std::size_t size, Counters& values) {
  std::size_t at = 0;
  for (std::int64_t& value : values) {
    std::uint64_t bits = 0;
    for (int shift = 0;; shift += 7) {
      // Ten bytes, at shifts 0 to 63, cover 64 bits; an eleventh, or a value cut off by the end,
      // is refused.
      if (at == size || shift > 63) return false;
      const unsigned char byte = bytes[at++];
      bits |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
      if ((byte & 0x80) == 0) break;
    }
    value = static_cast<std::int64_t>(bits >> 1) ^ -static_cast<std::int64_t>(bits & 1);
  }
  return at == size;
}

bool ReadDayCounters(sqlite3_stmt* statement, int dayColumn, int countersColumn, std::int64_t latest,
                     DayCounters& row) {
  const std::int64_t day = sqlite3_column_int64(statement, dayColumn);
  const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement, countersColumn));
  const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, countersColumn));
  if (day < INT32_MIN || day > latest || !DecodeCounters(bytes, size, row.Values)) return false;
  row.Day = static_cast<std::int32_t>(day);
  return true;
}
