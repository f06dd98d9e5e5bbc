#include "userbase/user_bases.h"

#include <cerrno>

#include "userbase/enigma_user_base.h"
#include "userbase/user_file.h"

namespace {

std::unique_ptr<UserSource> OpenRecordFile(const UserFileFormat& format, const std::string& path) {
  auto users = std::make_unique<UserFileReader>(format);
  if (!users->Open(path)) return nullptr;
  return users;
}

}  // namespace

std::unique_ptr<UserSource> OpenUserBase(const UserBaseChoice& choice) {
  if (choice.Path.empty()) {
    errno = ENOENT;
    return nullptr;
  }
  switch (choice.Kind) {
    case UserBaseKind::Telegard: return OpenRecordFile(TelegardUserFile, choice.Path);
    case UserBaseKind::Telegard2: return OpenRecordFile(Telegard2UserFile, choice.Path);
    case UserBaseKind::Enigma: {
      auto users = std::make_unique<EnigmaUserBase>();
      if (!users->Open(choice.Path)) return nullptr;
      return users;
    }
    case UserBaseKind::Synchronet:
    case UserBaseKind::Mystic:
    case UserBaseKind::Wwiv: break;
  }
  errno = ENOSYS;
  return nullptr;
}
