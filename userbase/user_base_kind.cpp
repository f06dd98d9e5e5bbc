/*
 * Maps the kinds of user base to their names and settles which kind and path to use. One table
 * serves parsing, messages and display. Settings are layered from weakest to strongest: the node's
 * settings, the environment variable, then the command line, with the configured path as the
 * fallback when none of them gave one.
 */
#include "userbase/user_base_kind.h"

#include <array>
#include <cstdlib>

#include "platform/ascii_case.h"

namespace {

struct KindName {
  UserBaseKind Kind;
  std::string_view Setting;
  std::string_view Package;
  std::string_view Screen;  // in code page 437, where ½ is one character
};

// The setting name has to be unique, as it is what a kind is looked up by; the other names may
// repeat, as they do for the two Telegard layouts.
constexpr std::array<KindName, 6> Kinds{{
    {UserBaseKind::Telegard, "2089", "Telegard", "Telegard"},
    {UserBaseKind::Telegard2, "tg2", "Telegard", "Telegard"},
    {UserBaseKind::Synchronet, "synchronet", "Synchronet", "Synchronet"},
    {UserBaseKind::Mystic, "mystic", "Mystic", "Mystic"},
    {UserBaseKind::Wwiv, "wwiv", "WWIV", "WWIV"},
    {UserBaseKind::Enigma, "enigma", "ENiGMA", "ENiGMA\xAB"},
}};

const KindName& NamesOf(UserBaseKind kind) {
  for (const KindName& names : Kinds) {
    if (names.Kind == kind) return names;
  }
  // A kind without a row gets the names of the first one, so a new kind needs its row here or it
  // will be shown as Telegard.
  return Kinds[0];
}

}  // namespace

std::optional<UserBaseKind> UserBaseKindNamed(std::string_view name) {
  for (const KindName& names : Kinds) {
    if (SameIgnoringAsciiCase(name, names.Setting)) return names.Kind;
  }
  return std::nullopt;
}

std::string_view SettingNameOf(UserBaseKind kind) { return NamesOf(kind).Setting; }

std::string_view PackageNameOf(UserBaseKind kind) { return NamesOf(kind).Package; }

std::string_view ScreenNameOf(UserBaseKind kind) { return NamesOf(kind).Screen; }

std::string UserBaseCalled(UserBaseKind kind, std::string_view path) {
  // Gives "the user file USER.LST" for both Telegard kinds, where another kind reads like "the
  // WWIV user base" followed by the path.
  if (kind == UserBaseKind::Telegard || kind == UserBaseKind::Telegard2) return "the user file " + std::string(path);
  return "the " + UserBaseNamed(PackageNameOf(kind), path);
}

std::string UserBaseNamed(std::string_view name, std::string_view path) {
  std::string named = std::string(name) + " user base";
  if (!path.empty()) named += ' ' + std::string(path);
  return named;
}

std::string KnownUserBaseKinds() {
  std::string known;
  for (const KindName& names : Kinds) {
    if (!known.empty()) known += ", ";
    known += names.Setting;
  }
  return known;
}

UserBaseSetting UserBaseSettingFromEnvironment() {
  const char* setting = std::getenv("VALDREK_USERFILE");
  // Set but empty counts as unset: neither a kind nor an error comes back.
  if (setting == nullptr || *setting == '\0') return {};
  // The whole value has to be a kind's name. Unlike the option text, it is not split at a colon,
  // so "wwiv:/bbs" ends in the error below.
  if (const std::optional<UserBaseKind> kind = UserBaseKindNamed(setting)) return {kind, {}};
  return {std::nullopt, "VALDREK_USERFILE=" + std::string(setting) + " names no user base the door reads (" +
                            KnownUserBaseKinds() + ")"};
}

std::optional<UserBaseOption> ParseUserBaseOption(std::string_view text, std::string& error) {
  // Only the first colon separates, so a drive letter survives: "tg2:C:\BBS\USER.LST" gives the
  // path "C:\BBS\USER.LST". Without a colon the whole text is the kind and the path stays unset,
  // while "tg2:" is an error.
  const std::size_t colon = text.find(':');
  const std::string_view kindName = text.substr(0, colon);
  const std::optional<UserBaseKind> kind = UserBaseKindNamed(kindName);
  if (!kind) {
    error = '\'' + std::string(kindName) + "' names no user base the door reads (" + KnownUserBaseKinds() + ")";
    return std::nullopt;
  }
  UserBaseOption option{*kind, std::nullopt};
  if (colon != std::string_view::npos) {
    const std::string_view path = text.substr(colon + 1);
    if (path.empty()) {
      error = "no path after '" + std::string(kindName) + ":'";
      return std::nullopt;
    }
    option.Path = std::string(path);
  }
  return option;
}

NodeUserBase NodeUserBaseOf(const NodeSettings& settings) {
  if (!settings.UserBase) return {};
  std::string error;
  NodeUserBase node{ParseUserBaseOption(settings.UserBase->Text, error), {}};
  if (!node.Option) node.Error = WhereSet(settings, *settings.UserBase) + ": userbase: " + error;
  return node;
}

// Kind and path are settled separately. With "wwiv:/a" for the node, "mystic" in the environment
// and "tg2" on the command line, the result is tg2 with the path /a. Texts that do not parse are
// passed over here without a message; their errors come from NodeUserBaseOf and
// UserBaseSettingFromEnvironment.
UserBaseOption SettledUserBase(const std::optional<UserBaseOption>& commandLine, const NodeSettings& settings) {
  UserBaseOption settled = NodeUserBaseOf(settings).Option.value_or(UserBaseOption{});
  if (const std::optional<UserBaseKind> kind = UserBaseSettingFromEnvironment().Kind) settled.Kind = *kind;
  if (commandLine) {
    settled.Kind = commandLine->Kind;
    if (commandLine->Path) settled.Path = commandLine->Path;
  }
  return settled;
}

UserBaseChoice ChosenUserBase(const UserBaseOption& settled, std::string_view configuredPath) {
  return {settled.Kind, settled.Path.value_or(std::string(configuredPath))};
}
