#pragma once

// One user of ENiGMA½'s user database (db/user.sqlite3) as the door ranks
// them: the user's row of the user table (id, user_name) and the user's rows
// of user_property, each a name and a value kept as text. What the values
// mean, apart from the database that holds them, so that the tests and the
// fuzz target drive it alone.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "userbase/user_source.h"

// The properties the door reads; it never asks for any other (a password's
// salt and key, a one-time password's secret).
enum class EnigmaProperty : std::uint8_t {
  PostCount,      // public messages posted
  MailSentCount,  // private mail sent, local and network alike
  LoginCount,     // calls
  MinutesOnline,
  UploadCount,  // files
  DownloadCount,
  UploadBytes,
  DownloadBytes,
  AccountStatus,   // '0' disabled, '1' inactive, '2' active, '3' locked
  AccountCreated,  // ISO 8601 time
};

// Their prop_name, in the order of the enum.
inline constexpr std::array<std::string_view, 10> EnigmaPropertyNames{
    "post_count",     "mail_sent_count", "login_count",    "minutes_online_total_count",
    "ul_total_count", "dl_total_count",  "ul_total_bytes", "dl_total_bytes",
    "account_status", "account_created",
};

// The property of that prop_name; none for one the door does not read.
std::optional<EnigmaProperty> EnigmaPropertyNamed(std::string_view name);

// A value as ENiGMA reads its numbers, with JavaScript's parseInt(text, 10):
// white space skipped, a sign, then the decimal digits up to the first other
// character ("12.0" is 12, "1e5" is 1). None where no digit follows (NaN).
// A number past 64 bits is the largest of its sign.
std::optional<std::int64_t> EnigmaInteger(std::string_view text);

// An ISO 8601 time as ENiGMA writes account_created
// ("2026-06-22T13:45:07.123Z", or with an offset such as "+02:00") in Unix
// seconds; a time without a zone is UTC. None for any other text.
std::optional<std::int64_t> EnigmaTime(std::string_view text);

// Starts the entry of a user row, as a user without property rows has it:
// every counter 0, ranked, no first-on time. The name is the first 36
// characters of user_name, in UTF-8 made valid (Utf8Name) and in code page
// 437 (Name).
void StartEnigmaUser(std::int64_t id, std::string_view userName, UserEntry& entry);

// One property row of that user onto the entry. A number that reads as NaN
// counts 0; so does a property without a row. Disabled and inactive users
// are not ranked; locked ones are, as are users of any other status.
void ApplyEnigmaProperty(EnigmaProperty property, std::string_view value, UserEntry& entry);
