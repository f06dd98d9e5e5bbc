#pragma once

// Records of a user file written byte by byte, at offsets the tests take
// from the package's own record layout, apart from the door's description
// of it: a wrong offset or type in the description shows as a wrong value.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "userbase/measures.h"
#include "userbase/user_source.h"

class RecordBytes {
 public:
  // Every byte no field claims is noise, so that a field read from the
  // wrong place reads garbage rather than a lucky zero.
  explicit RecordBytes(std::size_t size, char noise = '\x5A') : bytes_(size, noise) {}

  // Little-endian, the low `width` bytes of the value.
  RecordBytes& Number(std::size_t offset, std::size_t width, std::int64_t value) {
    const auto bits = static_cast<std::uint64_t>(value);
    for (std::size_t index = 0; index < width; ++index) bytes_[offset + index] = static_cast<char>(bits >> (8 * index));
    return *this;
  }
  RecordBytes& Float(std::size_t offset, float value) { return Number(offset, 4, std::bit_cast<std::uint32_t>(value)); }
  // A Pascal string[capacity]: the length byte, the text, zeros after it.
  RecordBytes& ShortString(std::size_t offset, std::size_t capacity, std::string_view text) {
    bytes_[offset] = static_cast<char>(text.size());
    bytes_.replace(offset + 1, capacity, capacity, '\0');
    bytes_.replace(offset + 1, text.size(), text);
    return *this;
  }
  // The bytes as they stand, nothing after them.
  RecordBytes& Text(std::size_t offset, std::string_view text) {
    bytes_.replace(offset, text.size(), text);
    return *this;
  }
  RecordBytes& Zeros(std::size_t offset, std::size_t count) {
    bytes_.replace(offset, count, count, '\0');
    return *this;
  }
  const std::string& Bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

struct Walked {
  std::int32_t Number;
  std::string Name;
  bool Ranked;
  std::int64_t Since;
  UserRecord Record;

  bool operator==(const Walked& other) const {
    return Number == other.Number && Name == other.Name && Ranked == other.Ranked && Since == other.Since &&
           CountersOf(Record) == CountersOf(other.Record);
  }
};
std::ostream& operator<<(std::ostream& out, const Walked& user);

// A user as the source handed it out.
Walked WalkedOf(const UserEntry& user);

// Every user the source hands out, in order, then closed.
std::vector<Walked> WalkSource(UserSource& users);
