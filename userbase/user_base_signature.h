#pragma once

// Which kind of user base a file looks like, from its first bytes and its
// size. One table of the kinds' signatures serves each kind's check that the
// file named is plausibly its own, and the hint that names the kind a
// refused file looks like instead: a sysop who named the wrong kind, or
// none, is told which one to name.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "userbase/user_base_kind.h"

struct FileHead {
  std::vector<unsigned char> Bytes;  // the first HeadSize bytes, or all of a shorter file
  std::uint64_t Size = 0;
};

// The first 16 bytes of every SQLite database, an ENiGMA½ user base's and
// the door's own history's.
inline constexpr std::string_view SqliteFileHeader{"SQLite format 3\0", 16};

// Enough for a Synchronet user.tab's longest first record, and for the
// leading records of every fixed-record layout.
inline constexpr std::size_t HeadSize = 65536;

// Read with pread, so that a walk's place is left alone; none when the
// descriptor cannot be read.
std::optional<FileHead> ReadFileHead(int descriptor);

// Whether the file fits the kind's signature.
bool LooksLike(UserBaseKind kind, const FileHead& head);
// For a message: what a file that does not fit the kind's signature lacks.
std::string_view WhatItLacks(UserBaseKind kind);

// The first kind of the table, but the one tried, whose signature the file fits.
std::optional<UserBaseKind> KindItLooksLike(const FileHead& head, UserBaseKind tried);

// ": it looks like a Mystic user base: name its kind, --userbase mystic:PATH",
// with the path given; empty when the file looks like no other kind.
std::string LikelyKindHint(const FileHead& head, UserBaseKind tried, const std::string& path);

// The same, read from the open file; empty when it cannot be read.
std::string LikelyKindHint(int descriptor, UserBaseKind tried, const std::string& path);

// A Pascal String[capacity] at the field: its length within the capacity,
// no control character within the length; empty only when allowed.
bool FitsShortString(const unsigned char* field, std::size_t capacity, bool mayBeEmpty);
