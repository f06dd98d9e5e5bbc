#pragma once

// One user of the BBS as the door ranks them: the name and the counters of
// the nine measures, whichever BBS package kept them.

#include <array>
#include <cstdint>

#include "platform/pstring.h"

// Counters are 64-bit, so that a BBS's 32-bit counts and byte totals are
// never wrapped; a Telegard file's 16-bit and 32-bit fields keep their signs.
struct UserRecord {
  PString<36> Name;  // code page 437: the first 36 characters of the name the BBS shows
  // The same name in UTF-8, for a user base that keeps names in UTF-8, where
  // code page 437 may have lost characters; empty when Name is the name as kept.
  PString<144> Utf8Name;
  std::int64_t MessagesPosted = 0;
  std::int64_t PrivateMailPosted = 0;
  std::int64_t Uploads = 0;
  std::int64_t Downloads = 0;
  std::int64_t UploadK = 0;
  std::int64_t DownloadK = 0;
  std::int64_t MinutesOnline = 0;
  std::int64_t Calls = 0;
};

// The nine measures, in the order of their lists: measure m feeds lists
// 2m+1 (top) and 2m+2 (lowest).
enum class Measure : std::uint8_t {
  MessagesPosted,
  PostCallRatio,
  Calls,
  MinutesOnline,
  Uploads,
  Downloads,
  PrivateMailPosted,
  UploadK,
  DownloadK,
};
constexpr int MeasureCount = 9;

constexpr Measure MeasureOfList(int listNumber) { return static_cast<Measure>((listNumber - 1) / 2); }

// Which measures a user base keeps. One it does not keep has no values to
// rank: its lists say so rather than show made-up ones.
class MeasuresKept {
 public:
  static constexpr MeasuresKept All() { return MeasuresKept(); }
  constexpr MeasuresKept Without(Measure measure) const {
    MeasuresKept kept = *this;
    kept.kept_[static_cast<std::size_t>(measure)] = false;
    // The ratio is worked out from the posts and the calls.
    if (measure == Measure::MessagesPosted || measure == Measure::Calls) {
      kept.kept_[static_cast<std::size_t>(Measure::PostCallRatio)] = false;
    }
    return kept;
  }
  constexpr bool Keeps(Measure measure) const { return kept_[static_cast<std::size_t>(measure)]; }
  constexpr bool KeepsList(int listNumber) const { return Keeps(MeasureOfList(listNumber)); }
  friend constexpr bool operator==(const MeasuresKept&, const MeasuresKept&) = default;

 private:
  constexpr MeasuresKept() { kept_.fill(true); }
  std::array<bool, MeasureCount> kept_{};
};
