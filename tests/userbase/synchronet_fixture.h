#pragma once

// Synchronet user records written byte by byte from the tables of the
// format (userdat.c's format_userdat for user.tab, sbbsdefs.h's U_ offsets
// for user.dat), apart from the reader's own constants, so that a wrong
// field number or offset in the reader shows.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

namespace synchronet_fixture {

// A user.tab line: fields 0 to count-1, each its value and a TAB (the last
// one's too), TABs up to byte 998 and LF at 999. A field not given is empty;
// field 0 is the record's number.
inline std::string TabLine(int number, const std::map<int, std::string>& fields, int count = 68,
                           std::size_t size = 1000) {
  std::string line;
  for (int field = 0; field < count; ++field) {
    const auto given = fields.find(field);
    line += field == 0 && given == fields.end() ? std::to_string(number) : given != fields.end() ? given->second : "";
    line += '\t';
  }
  line.resize(size - 1, '\t');
  return line + '\n';
}

// A user of ordinary counts with the alias given.
inline std::string TabUser(int number, std::string_view alias, const std::map<int, std::string>& more = {}) {
  std::map<int, std::string> fields{{1, std::string(alias)}, {16, "20116"}, {31, "20190101T000000Z"}};
  for (const auto& [field, value] : more) fields[field] = value;
  return TabLine(number, fields);
}

// A user.dat record: ETX everywhere, CR LF at 832-833, each value at its
// offset (cut to nothing: the caller gives the field's own width).
inline std::string DatRecord(const std::map<std::size_t, std::string>& fields) {
  std::string record(834, '\x03');
  record[832] = '\r';
  record[833] = '\n';
  for (const auto& [offset, value] : fields) record.replace(offset, value.size(), value);
  return record;
}

inline std::string DatUser(std::string_view alias, const std::map<std::size_t, std::string>& more = {}) {
  std::map<std::size_t, std::string> fields{{0, std::string(alias)}, {538, "20116"}};
  for (const auto& [offset, value] : more) fields[offset] = value;
  return DatRecord(fields);
}

}  // namespace synchronet_fixture
