#include "userbase/user_bases.h"

#include "userbase/enigma_source.h"
#include "userbase/fixed_record_source.h"
#include "userbase/mystic_source.h"
#include "userbase/synchronet_source.h"
#include "userbase/telegard_format.h"
#include "userbase/wwiv_format.h"

namespace {

// Each reader opens the same way; a failed open leaves its problem.
template <typename Reader, typename... Made>
std::unique_ptr<UserSource> Opened(const UserBaseChoice& choice, Made&&... made) {
  auto users = std::make_unique<Reader>(std::forward<Made>(made)...);
  users->Open(choice.Path, choice.OfferSysop);
  return users;
}

}  // namespace

std::unique_ptr<UserSource> OpenUserBase(const UserBaseChoice& choice) {
  switch (choice.Kind) {
    case UserBaseKind::Telegard: return Opened<UserFileReader>(choice, TelegardUserFile);
    case UserBaseKind::Telegard2: return Opened<UserFileReader>(choice, Telegard2UserFile);
    case UserBaseKind::Synchronet: return Opened<SynchronetUserBase>(choice);
    case UserBaseKind::Mystic: return OpenMysticUserBase(choice.Path, choice.OfferSysop);
    case UserBaseKind::Wwiv: return Opened<UserFileReader>(choice, WwivUserFile);
    case UserBaseKind::Enigma: return Opened<EnigmaUserBase>(choice);
  }
  // Every kind is named above; the compiler holds the switch to it.
  return Opened<UserFileReader>(choice, TelegardUserFile);
}
