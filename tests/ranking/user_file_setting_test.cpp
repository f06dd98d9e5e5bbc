/*
 * Tests how a user file format is chosen, by name and through VALDREK_USERFILE. Formats are
 * compared by address, because both functions hand out the shared format objects; a name that is
 * not known gives null.
 */
#include "ranking/user_file_setting.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

TEST(UserFileSetting, NamesTheFormatsWithoutRegardToCase) {
  struct Case {
    const char* Name;
    const UserFileFormat* Format;
  } cases[] = {
      {"2089", &TelegardUserFile},
      {"tg2", &Telegard2UserFile},
      {"TG2", &Telegard2UserFile},
      {"tG2", &Telegard2UserFile},
      {"", nullptr},
      {"tg2 ", nullptr},
      {" 2089", nullptr},
      {"tg20", nullptr},
      {"893", nullptr},
      {"TG", nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(UserFileFormatNamed(c.Name), c.Format) << "[" << c.Name << "]";
}

// Unknown values, with their console line, are tested through a process in
// user_file_test.cpp.
TEST(UserFileSetting, ReadsTheEnvironment) {
  const char* outer = std::getenv("VALDREK_USERFILE");
  // The value is copied because setenv and unsetenv may make the pointer from getenv invalid.
  const std::optional<std::string> saved = outer ? std::optional<std::string>(outer) : std::nullopt;
  struct Case {
    const char* Value;  // unset when null
    const UserFileFormat* Format;
  } cases[] = {
      {nullptr, &TelegardUserFile}, {"", &TelegardUserFile},     {"2089", &TelegardUserFile},
      {"tg2", &Telegard2UserFile},  {"Tg2", &Telegard2UserFile},
  };
  for (const Case& c : cases) {
    if (c.Value == nullptr) {
      unsetenv("VALDREK_USERFILE");
    } else {
      setenv("VALDREK_USERFILE", c.Value, 1);
    }
    EXPECT_EQ(&UserFileFormatFromEnvironment(), c.Format) << (c.Value ? c.Value : "unset");
  }
  // The checks above are EXPECTs, so a failure still reaches this point and the variable is put
  // back for later tests.
  if (saved) {
    setenv("VALDREK_USERFILE", saved->c_str(), 1);
  } else {
    unsetenv("VALDREK_USERFILE");
  }
}

}  // namespace
