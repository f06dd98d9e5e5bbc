#pragma once

// Opens the user base of the kind chosen, as a UserSource.

#include <memory>

#include "userbase/user_base_kind.h"
#include "userbase/user_source.h"

// Always a source. Its Problem() is set when the open failed: NotOpened,
// with errno, for an empty path or a file that is missing or cannot be
// opened (the call tells the sysop and ranks no one); another end for a file
// that is there but plainly not of the kind.
std::unique_ptr<UserSource> OpenUserBase(const UserBaseChoice& choice);
