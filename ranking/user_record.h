#pragma once

// One user of the BBS as the door ranks them: the nine fields it reads from
// a record of the user file.

#include <cstdint>

#include "platform/pstring.h"

struct UserRecord {
  PString<36> Name;  // the first 36 characters of the name in the file
  std::int16_t MessagesPosted = 0;
  std::int16_t PrivateMailPosted = 0;
  std::int16_t Uploads = 0;
  std::int16_t Downloads = 0;
  std::int32_t UploadK = 0;
  std::int32_t DownloadK = 0;
  std::int32_t MinutesOnline = 0;
  std::int16_t Calls = 0;
};
