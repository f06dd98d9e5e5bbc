#pragma once

// Realistic Synchronet user bases from the generator of the Telegard files
// (tools/user_list_generator.h): the same names and counts, written as
// user.tab (all 68 fields of 3.21, tab-padded lines of 1000 bytes) or as the
// 834-byte records of user.dat, with record 0 the sysop. Users the
// generator flags as deleted are marked DELETED or INACTIVE in MISC, their
// aliases kept, as Synchronet leaves them.

#include <cstdint>
#include <string>
#include <string_view>

#include "tools/user_list_generator.h"
#include "userbase/synchronet_records.h"

// The numbers of one user as the file holds them: the generator's counts,
// wrapped to the width of the layout's counters (32 bits in user.tab, the
// 16 of user.dat's five digits), and bytes from its K.
struct SynchronetCounts {
  std::uint64_t Logons = 0;
  std::uint64_t TimeOn = 0;
  std::uint64_t Posts = 0;
  std::uint64_t Emails = 0;
  std::uint64_t Feedbacks = 0;
  std::uint64_t UploadBytes = 0;
  std::uint64_t Uploads = 0;
  std::uint64_t DownloadBytes = 0;
  std::uint64_t Downloads = 0;
};
SynchronetCounts SynchronetCountsOf(const UserRecord& counts, std::int64_t userNumber, SynchronetLayout layout);

// How user.dat writes a byte count: its digits, or past ten of them the
// estimate 3.20's pre-releases wrote ("10.1G").
std::string UserDatBytes(std::uint64_t bytes);

// The MISC bits of a generated user: a terminal's usual settings, and
// DELETED or INACTIVE for one flagged as deleted.
std::uint32_t SynchronetMiscOf(const GeneratedUser& user, std::int64_t userNumber);

// Writes the sysop and options.Users users in large blocks; false, with
// errno, when it cannot (EINVAL for users named PURGED USER, which
// Synchronet does not have).
bool WriteSynchronetUserList(std::string_view path, const UserListOptions& options, SynchronetLayout layout);
