#pragma once

// Realistic user files of fixed-size records (Telegard's USER.LST, Mystic's
// users.dat, WWIV's user.lst) for tests, the sample BBS and the benchmarks:
// plausible handles, most users light and a few heavy, optionally purged
// users (in formats that mark them by the name), users flagged as deleted or
// left out (in formats with flags), names over 36 characters and values no
// sane BBS would store. The same seed always gives the same file, on every
// standard library; every format draws the same users, each kept as its
// fields hold them.

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "platform/pstring.h"
#include "userbase/fixed_record_format.h"
#include "userbase/telegard_format.h"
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
  std::int64_t Users = 100;  // records after the leading ones (the template, the sysop)
  // Named PURGED USER; only formats with that mark.
  std::uint32_t PurgedPerMillion = 50000;
  // Flagged as not ranked (deleted, inactive, a network account) with their
  // names kept; only formats with flags.
  std::uint32_t DeletedPerMillion = 0;
  std::uint32_t LongNamesPerMillion = 0;
  std::uint32_t ExtremesPerMillion = 0;  // negative counts, minutes and K beyond 16 bits
};

struct GeneratedUser {
  Text255 Name;       // whole, as drawn; the file keeps what its field holds
  UserRecord Counts;  // as the format's fields keep them, 0 for a measure it does not keep
  bool FlaggedDeleted = false;
  std::uint32_t Flags = 0;  // the flag bits written: one of the format's, 1 for a flag of any value
};

// Users 1, 2, ... of the file for the options, one call per user.
class UserListGenerator {
 public:
  explicit UserListGenerator(const UserListOptions& options, const UserFileFormat& format = TelegardUserFile)
      : options_(options), format_(format), random_(options.Seed), flagRandom_(~options.Seed) {}
  GeneratedUser NextUser();

 private:
  Text255 Handle();
  Text255 LongName();
  UserRecord TypicalCounts();
  UserRecord ExtremeCounts();
  std::int64_t ExtremeCount(const MeasureSpot& measure, std::int64_t typical);
  std::uint32_t FlagBits();

  UserListOptions options_;
  const UserFileFormat& format_;
  SplitMix64 random_;
  // Draws of one format only, apart, so that every format gets the same users.
  SplitMix64 flagRandom_;
};

// The leading records of Telegard's file: record 0, the new-user template,
// and record 1, the sysop. The sysop leads the other formats too.
GeneratedUser TemplateRecordUser();
GeneratedUser SysopRecordUser();

// A new file (or one cut to nothing) of `records` records of recordSize
// bytes, each filled in turn by fill(number, bytes) and written in large
// blocks; false, with errno, when it cannot be written.
bool WriteRecordsInBlocks(std::string_view path, std::size_t recordSize, std::int64_t records,
                          const std::function<void(std::int64_t, std::span<unsigned char>)>& fill);
// A value as the measure's fields keep it: wrapped to their width, 0 for a
// measure the format does not keep, negative minutes as 0.
std::int64_t StoredValue(const MeasureSpot& measure, std::int64_t value);

// What record `record` (0-based) keeps with the person: Mystic's permanent
// id, WWIV's first call as a day number; 0 where the format has neither.
std::int64_t GeneratedSince(const UserFileFormat& format, std::int64_t record, std::int64_t records);

// Writes the whole file in large blocks; false, with errno, when it cannot
// (EINVAL for flagged users in a format without flags, purged ones in a
// format without the mark).
bool WriteUserList(std::string_view path, const UserListOptions& options,
                   const UserFileFormat& format = TelegardUserFile);

// Mystic's mystic.dat for a users.dat in the data folder, in DIRECTORY: its
// first fields (DataChanged naming the layout's version, the system's calls,
// the last permanent id, the system and data paths), the fields the door
// reads and those before them. False, with errno, when it cannot be written
// (EINVAL for a format that is not Mystic's).
bool WriteMysticDat(std::string_view directory, const UserFileFormat& format, std::string_view dataFolder,
                    std::int64_t users);
