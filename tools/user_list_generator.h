#pragma once

// Realistic USER.LST files for tests, the sample BBS and the benchmarks:
// plausible handles, most users light and a few heavy, optionally purged
// users, users flagged as deleted (in formats with the flag), names over 36
// characters and values no sane BBS would store. The same seed always gives
// the same file, on every standard library.

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "platform/pstring.h"
#include "userbase/user_file_format.h"
#include "userbase/user_record.h"

// A small generator of its own: <random>'s distributions differ between
// standard libraries, so they would not keep a seed's file the same.
class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next();
  std::uint64_t Below(std::uint64_t bound);  // 0 .. bound-1; 0 for a bound of 0
  bool Chance(std::uint32_t perMillion);

 private:
  std::uint64_t state_;
};

struct UserListOptions {
  std::uint64_t Seed = 1;
  std::int64_t Users = 100;  // records after the template and the sysop
  std::uint32_t PurgedPerMillion = 50000;
  // Flagged as deleted with their names kept; only formats with the flag.
  std::uint32_t DeletedPerMillion = 0;
  std::uint32_t LongNamesPerMillion = 0;
  std::uint32_t ExtremesPerMillion = 0;  // negative counts, minutes and K beyond 16 bits
};

struct GeneratedUser {
  Text255 Name;  // whole, as the file holds it
  UserRecord Counts;
  bool FlaggedDeleted = false;
};

// Users 1, 2, ... of the file for the options, one call per user.
class UserListGenerator {
 public:
  explicit UserListGenerator(const UserListOptions& options) : options_(options), random_(options.Seed) {}
  GeneratedUser NextUser();

 private:
  Text255 Handle();
  Text255 LongName();
  UserRecord TypicalCounts();
  UserRecord ExtremeCounts();

  UserListOptions options_;
  SplitMix64 random_;
};

// Record 0, the new-user template, and record 1, the sysop.
GeneratedUser TemplateRecordUser();
GeneratedUser SysopRecordUser();

// A new file (or one cut to nothing) of `records` records of recordSize
// bytes, each filled in turn by fill(number, bytes) and written in large
// blocks; false, with errno, when it cannot be written.
bool WriteRecordsInBlocks(std::string_view path, std::size_t recordSize, std::int64_t records,
                          const std::function<void(std::int64_t, std::span<unsigned char>)>& fill);

// Writes the whole file in large blocks; false, with errno, when it cannot
// (EINVAL for flagged users in a format without the flag).
bool WriteUserList(std::string_view path, const UserListOptions& options,
                   const UserFileFormat& format = TelegardUserFile);
