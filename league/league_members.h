#pragma once

// The hub's MEMBERS file: one board a line, its public key as --league-key
// prints it, a blank, and the board's name as the league shows it; anything
// after a TAB (an FTN address, a URL) is the network's. Blank lines and
// lines starting with # are left out.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "league/signed_file.h"

struct LeagueMember {
  PublicKey Key{};
  std::string Name;
  std::string Extra;
};

// The members in the file's order, or nothing with "line N: reason".
std::optional<std::vector<LeagueMember>> ParseMembers(std::string_view text, std::string& error);
