#include "userbase/user_bases.h"

#include <cerrno>

#include "userbase/user_file.h"

namespace {

std::unique_ptr<UserSource> OpenRecordFile(const UserFileFormat& format, const UserBaseChoice& choice) {
  auto users = std::make_unique<UserFileReader>(format);
  if (!users->Open(choice.Path, choice.OfferSysop)) return nullptr;
  return users;
}

}  // namespace

std::unique_ptr<UserSource> OpenUserBase(const UserBaseChoice& choice) {
  if (choice.Path.empty()) {
    errno = ENOENT;
    return nullptr;
  }
  switch (choice.Kind) {
    case UserBaseKind::Telegard: return OpenRecordFile(TelegardUserFile, choice);
    case UserBaseKind::Telegard2: return OpenRecordFile(Telegard2UserFile, choice);
    case UserBaseKind::Synchronet:
    case UserBaseKind::Mystic:
    case UserBaseKind::Wwiv:
    case UserBaseKind::Enigma: break;
  }
  errno = ENOSYS;
  return nullptr;
}
