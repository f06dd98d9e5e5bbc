#pragma once

// Mystic's users.dat as a source of users: its layout, 1.10 or 1.12, told
// first, then the file walked in it (userbase/mystic_format.h).
//
// mystic.dat tells the layout: its first field, DataChanged, names the
// version of Mystic's data, and Mystic itself refuses to run on data of
// another. It is looked for in the parent of the data folder (the folder of
// users.dat), then in the folder the mysticbbs environment variable names,
// found case-blind. Without a readable one, the records tell: the layout
// every record fits, when some record does not fit the other. When they do
// not settle it the base is refused, never guessed.

#include <memory>
#include <optional>
#include <string_view>

#include "userbase/fixed_record_format.h"
#include "userbase/user_base_problem.h"
#include "userbase/user_source.h"

// What a DataChanged text names. 1.10 A11 is the data of every 1.10; the
// 1.12 alphas before A39 and 1.11 kept it. A39 changed it, and A44, A46 and
// every 1.12 since keep the 1.12 layout. A version before 1.10 or after 1.12
// has a layout the door does not know.
enum class MysticDataVersion { Layout110, Layout112, Unknown, NotAVersion };
MysticDataVersion MysticDataVersionNamed(std::string_view dataChanged);

// Whether a record of users.dat could be of the layout: its handle and the
// real name after it (String[30] each) within their length, free of control
// characters, the handle not empty.
bool FitsMysticLayout(const UserFileFormat& layout, const unsigned char* record);

// The layout of the users.dat open on the descriptor, read with pread so
// that the walk's place is left alone; for a base whose layout cannot be
// told, the problem instead.
struct MysticLayout {
  const UserFileFormat* Format = nullptr;
  std::optional<UserBaseProblem> Problem;
};
MysticLayout MysticLayoutOf(std::string_view usersPath, int descriptor);

// The source, its Problem() set for a file that cannot be opened, that is
// no Mystic users.dat or whose layout cannot be told. The sysop, record 0,
// comes first when offered.
std::unique_ptr<UserSource> OpenMysticUserBase(std::string_view usersPath, bool offerSysop = false);
