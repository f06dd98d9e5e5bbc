#pragma once

// Synchronet's user records, one at a time: the tab-separated lines of
// data/user/user.tab (3.20 and later) and the fixed fields of the older
// data/user/user.dat. Bytes in, a user out, apart from any file, so that the
// walk, the tests and the fuzz target read records the one way.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "userbase/user_source.h"

enum class SynchronetLayout { UserTab, UserDat };

// The user.tab fields the door reads, by number. Releases only append
// fields; these have stood since user.tab appeared.
namespace UserTabField {
constexpr int Id = 0;
constexpr int Alias = 1;
constexpr int Misc = 16;
constexpr int FirstOn = 31;
constexpr int Logons = 32;
constexpr int TimeOn = 34;
constexpr int Posts = 37;
constexpr int Emails = 38;
constexpr int Feedbacks = 39;
constexpr int UploadBytes = 42;
constexpr int Uploads = 43;
constexpr int DownloadBytes = 44;
constexpr int Downloads = 45;
}  // namespace UserTabField

// A user.dat field: so many bytes at an offset, ended early by ETX, CR or LF.
struct UserDatSpot {
  std::uint16_t Offset = 0;
  std::uint8_t Width = 0;
};

namespace UserDatField {
constexpr UserDatSpot Alias{0, 25};
constexpr UserDatSpot FirstOn{362, 8};  // hex time_t
constexpr UserDatSpot Logons{388, 5};
constexpr UserDatSpot TimeOn{398, 5};
constexpr UserDatSpot Posts{418, 5};
constexpr UserDatSpot Emails{423, 5};
constexpr UserDatSpot Feedbacks{428, 5};
constexpr UserDatSpot UploadBytes{445, 10};
constexpr UserDatSpot Uploads{455, 5};
constexpr UserDatSpot DownloadBytes{460, 10};
constexpr UserDatSpot Downloads{470, 5};
constexpr UserDatSpot Misc{538, 8};  // hex
}  // namespace UserDatField

constexpr std::size_t UserDatRecordSize = 834;   // CR LF at 832 and 833
constexpr std::size_t UserTabRecordSize = 1000;  // as Synchronet writes it; the walk measures it

// The MISC bits of a user Synchronet counts as gone: deleted, or a slot
// left inactive.
constexpr std::uint32_t DeletedUserBit = 0x1;
constexpr std::uint32_t InactiveUserBit = 0x40;

// A user.tab line holds at most this much; a first line longer than that is
// no user.tab.
constexpr std::size_t MaxUserTabRecordSize = 65536;

struct SynchronetShape {
  SynchronetLayout Layout = SynchronetLayout::UserTab;
  std::size_t RecordSize = 0;
};

// The layout and record size the first record shows: user.dat by its CR LF
// at 832-833 and no TAB before it; user.tab by its first line, which holds a
// TAB, starts with the record's number and whose LF ends the record. None,
// with the reason, for bytes that are neither.
std::optional<SynchronetShape> SynchronetShapeOf(std::span<const unsigned char> head, std::string& problem);

// True when the record ends its line where the layout says: user.tab's last
// byte is LF, user.dat's last two are CR LF.
bool EndsItsLine(const SynchronetShape& shape, std::span<const unsigned char> record);

// One whole record into the entry: the alias (its bytes as they stand, cut
// to 36), the counters, Since (the first-on time) and Ranked (neither
// deleted nor inactive). The user number is the caller's. Numbers are read
// as Synchronet reads them: their leading digits, held at the largest
// counter past that, anything else 0. The password is never read.
void ReadUserTabRecord(std::span<const unsigned char> record, UserEntry& user);
void ReadUserDatRecord(std::span<const unsigned char> record, UserEntry& user);

inline void ReadSynchronetRecord(const SynchronetShape& shape, std::span<const unsigned char> record, UserEntry& user) {
  if (shape.Layout == SynchronetLayout::UserTab) {
    ReadUserTabRecord(record, user);
  } else {
    ReadUserDatRecord(record, user);
  }
}
