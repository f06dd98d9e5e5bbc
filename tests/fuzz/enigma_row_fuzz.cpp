// One user of an ENiGMA user base, as its rows hold it: the input's first
// line is user_name, each line after it one property row, its first byte
// choosing the property (its distance from '0', modulo 10: '0' post_count
// to '9' account_created, in the order of EnigmaPropertyNames) and the rest
// the value's text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/cp437.h"
#include "tests/fuzz/harness.h"
#include "tools/enigma_user_base_writer.h"
#include "userbase/enigma_records.h"

namespace {

std::string_view TakeLine(std::string_view& text) {
  const std::size_t end = text.find('\n');
  const std::string_view line = text.substr(0, end);
  text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  return line;
}

// The UTF-8 name is valid and says, character by character, what the code
// page 437 name shows.
void ExpectTheNamesAgree(const UserRecord& user) {
  std::string_view utf8 = user.Utf8Name.View();
  std::size_t characters = 0;
  while (!utf8.empty()) {
    const std::string_view rest = utf8;
    const char32_t character = TakeUtf8Character(utf8);
    std::uint8_t bytes[MaxUtf8CharacterBytes];
    const std::size_t count = UnicodeToUtf8(character, bytes);
    Expect(rest.substr(0, count) == std::string_view(reinterpret_cast<const char*>(bytes), count),
           "a UTF-8 name that is not valid UTF-8");
    Expect(characters < user.Name.Length() &&
               static_cast<std::uint8_t>(user.Name[characters]) == Cp437FromUnicode(character),
           "the code page 437 name differs from the UTF-8 one");
    ++characters;
  }
  Expect(characters == user.Name.Length() && characters <= 36, "names of different lengths, or past 36");
}

// What a value reads as reads the same written as ENiGMA writes it.
void ExpectTheValueReadsBack(EnigmaProperty property, std::string_view value) {
  if (property == EnigmaProperty::AccountCreated) {
    if (const std::optional<std::int64_t> seconds = EnigmaTime(value)) {
      Expect(EnigmaTime(EnigmaTimeText(*seconds, 0, 0)) == seconds, "a time that does not read back");
    }
    return;
  }
  if (const std::optional<std::int64_t> number = EnigmaInteger(value)) {
    Expect(EnigmaInteger(std::to_string(*number)) == number, "a number that does not read back");
    Expect(EnigmaInteger(std::to_string(*number) + ".0") == number, "a '.0' number that reads otherwise");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  PrepareFuzzProcess(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  UserEntry entry;
  StartEnigmaUser(static_cast<std::int64_t>(size) - 2, TakeLine(input), entry);
  ExpectTheNamesAgree(entry.Record);
  std::optional<bool> ranked;
  while (!input.empty()) {
    const std::string_view line = TakeLine(input);
    if (line.empty()) continue;
    const auto property = static_cast<EnigmaProperty>(static_cast<unsigned char>(line[0] - '0') % 10);
    const std::string_view value = line.substr(1);
    ApplyEnigmaProperty(property, value, entry);
    ExpectTheValueReadsBack(property, value);
    if (property == EnigmaProperty::AccountStatus) {
      const std::optional<std::int64_t> status = EnigmaInteger(value);
      ranked = !(status == 0 || status == 1);
    }
  }
  Expect(entry.Ranked == ranked.value_or(true), "ranked other than its last status says");
  return 0;
}
