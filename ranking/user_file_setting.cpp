#include "ranking/user_file_setting.h"

#include <array>
#include <cstdlib>
#include <string>

#include "platform/console.h"

namespace {

constexpr std::array<const UserFileFormat*, 2> KnownFormats{&TelegardUserFile, &Telegard2UserFile};

char Capital(char character) {
  return character >= 'a' && character <= 'z' ? static_cast<char>(character - 'a' + 'A') : character;
}

bool SameIgnoringCase(std::string_view left, std::string_view right) {
  if (left.size() != right.size()) return false;
  for (std::size_t index = 0; index < left.size(); ++index) {
    if (Capital(left[index]) != Capital(right[index])) return false;
  }
  return true;
}

}  // namespace

const UserFileFormat* UserFileFormatNamed(std::string_view name) {
  for (const UserFileFormat* format : KnownFormats) {
    if (SameIgnoringCase(name, format->SettingName)) return format;
  }
  return nullptr;
}

const UserFileFormat& UserFileFormatFromEnvironment() {
  const char* setting = std::getenv("VALDREK_USERFILE");
  if (setting == nullptr || *setting == '\0') return TelegardUserFile;
  if (const UserFileFormat* format = UserFileFormatNamed(setting)) return *format;
  ConsoleLine("VALDREK_USERFILE=" + std::string(setting) +
              " is not a known user file format; reading the 2089-byte layout");
  return TelegardUserFile;
}
