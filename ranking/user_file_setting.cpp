/*
 * Turns an environment setting into one of the known record layouts. Whatever the setting holds,
 * the caller gets a usable format, since an unknown name falls back to the default after a console
 * message.
 */
#include "ranking/user_file_setting.h"

#include <array>
#include <cstdlib>
#include <string>

#include "platform/ascii_case.h"
#include "platform/console.h"

namespace {

// Points at constants, so returned pointers and references stay valid for the whole run.
constexpr std::array<const UserFileFormat*, 2> KnownFormats{&TelegardUserFile, &Telegard2UserFile};

}  // namespace

const UserFileFormat* UserFileFormatNamed(std::string_view name) {
  for (const UserFileFormat* format : KnownFormats) {
    if (SameIgnoringAsciiCase(name, format->SettingName)) return format;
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
