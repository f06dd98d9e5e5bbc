#include "userbase/user_bases.h"

#include <cerrno>

#include "userbase/enigma_user_base.h"
#include "userbase/mystic_user_base.h"
#include "userbase/synchronet_user_base.h"
#include "userbase/user_file.h"
#include "userbase/wwiv_user_file.h"

namespace {

std::unique_ptr<UserSource> OpenRecordFile(const UserFileFormat& format, const UserBaseChoice& choice) {
  auto users = std::make_unique<UserFileReader>(format);
  if (!users->Open(choice.Path, choice.OfferSysop)) return nullptr;
  return users;
}

std::unique_ptr<UserSource> OpenSynchronet(const UserBaseChoice& choice) {
  auto users = std::make_unique<SynchronetUserBase>();
  if (!users->Open(choice.Path, choice.OfferSysop)) return nullptr;
  return users;
}

std::unique_ptr<UserSource> OpenEnigma(const UserBaseChoice& choice) {
  auto users = std::make_unique<EnigmaUserBase>();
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
    case UserBaseKind::Synchronet: return OpenSynchronet(choice);
    case UserBaseKind::Mystic: return OpenMysticUserBase(choice.Path, choice.OfferSysop);
    case UserBaseKind::Wwiv: return OpenRecordFile(WwivUserFile, choice);
    case UserBaseKind::Enigma: return OpenEnigma(choice);
  }
  errno = ENOSYS;
  return nullptr;
}
