#pragma once

// One user of the BBS as the door ranks them: the name and the counters of
// the nine measures (userbase/measures.h), whichever BBS package kept them.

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
