#pragma once

// Opens the user base of the kind chosen, as a UserSource.

#include <memory>

#include "userbase/user_base_kind.h"
#include "userbase/user_source.h"

// None, with errno, for an empty path or a file that is missing or cannot be
// opened: the call tells the sysop and ranks no one. A file that is there but
// plainly not of the kind ends through FailUserBase.
std::unique_ptr<UserSource> OpenUserBase(const UserBaseChoice& choice);
