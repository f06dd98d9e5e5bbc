#pragma once

// Which user base the door reads, and where. The kind comes from --userbase
// on the command line, else VALDREK_USERFILE in the environment (unset or
// empty, as DOS's SET leaves it, is the 2089-byte Telegard layout); the path
// from --userbase, else line 4 of Valdrek.cfg. The kind is never guessed
// from the file, so a cut-off or foreign file ends with a fault rather than
// ranking nonsense.

#include <optional>
#include <string>
#include <string_view>

#include "platform/node_settings.h"

enum class UserBaseKind {
  Telegard,    // "2089": the 2089-byte USER.LST the door was made for
  Telegard2,   // "tg2": Telegard 1.7 to 2.5, 893-byte records
  Synchronet,  // "synchronet": data/user/user.tab, or user.dat of 3.19 and before
  Mystic,      // "mystic": data/users.dat, 1.10 or 1.12
  Wwiv,        // "wwiv": data/user.lst of WWIV 5
  Enigma,      // "enigma": db/user.sqlite3 of ENiGMA½
};

// The kind a setting names, without regard to case; none for an unknown name.
std::optional<UserBaseKind> UserBaseKindNamed(std::string_view name);

// How settings and messages name the kind: "2089", "synchronet"...
std::string_view SettingNameOf(UserBaseKind kind);

// The BBS package, for messages: "Telegard", "Synchronet", "Mystic", ...
std::string_view PackageNameOf(UserBaseKind kind);

// The same as the caller's screen shows it, in code page 437: "ENiGMA½".
std::string_view ScreenNameOf(UserBaseKind kind);

// How messages name a user base: "the user file PATH" for the Telegard
// kinds, "the WWIV user base PATH" for the others.
std::string UserBaseCalled(UserBaseKind kind, std::string_view path);

// The words for a base that messages name otherwise: "synchronet user base
// PATH" of a setting name; no path, no blank after "base".
std::string UserBaseNamed(std::string_view name, std::string_view path);

// Every setting name, for messages: "2089, tg2, synchronet, ...".
std::string KnownUserBaseKinds();

// VALDREK_USERFILE: none when unset or empty; Error set when the value names
// no kind.
struct UserBaseSetting {
  std::optional<UserBaseKind> Kind;
  std::string Error;
};
UserBaseSetting UserBaseSettingFromEnvironment();

// --userbase KIND[:PATH]: the kind, and the path when one follows the colon.
struct UserBaseOption {
  UserBaseKind Kind = UserBaseKind::Telegard;
  std::optional<std::string> Path;
};
std::optional<UserBaseOption> ParseUserBaseOption(std::string_view text, std::string& error);

// valdrek.ini's userbase; Error, naming the line, when it names no kind.
struct NodeUserBase {
  std::optional<UserBaseOption> Option;
  std::string Error;
};
NodeUserBase NodeUserBaseOf(const NodeSettings& settings);

// The choice of a run, weighed once at its start: the kind of the command
// line, else of VALDREK_USERFILE, else of valdrek.ini, else 2089; the path of
// the command line, else of valdrek.ini, else none (Valdrek.cfg's line 4
// then). The environment was checked before; an unknown kind there reads as
// none here.
UserBaseOption SettledUserBase(const std::optional<UserBaseOption>& commandLine, const NodeSettings& settings);

struct UserBaseChoice {
  UserBaseKind Kind = UserBaseKind::Telegard;
  std::string Path;
  // The sysop's own account (user 1) is handed out too, first. Sources leave
  // it out unless asked, as the lists always have.
  bool OfferSysop = false;
  // A path from Valdrek.cfg is a DOS path: "\" separates directories, every
  // component is found whatever its case. A path from the command line is
  // found the same way.
};

// The user base of this run: the settled kind, and its path, else
// Valdrek.cfg's line 4.
UserBaseChoice ChosenUserBase(const UserBaseOption& settled, std::string_view configuredPath);
