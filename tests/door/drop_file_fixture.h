/*
 * Builds drop-file text from lines and copies the call fields out of the global Session, so a test
 * can compare a whole read with one expected value and see both printed when they differ.
 */
#pragma once

// What the drop-file tests share: a file of lines, and the session record's
// call fields as a reader leaves them.

#include <ostream>
#include <string>
#include <vector>

#include "session/session.h"

inline std::string Joined(const std::vector<std::string>& lines, const char* end = "\r\n") {
  std::string text;
  // The last line gets its end too, and no lines at all give an empty file.
  for (const std::string& line : lines) text += line + end;
  return text;
}

// Tests fill this by position, so the order of the fields must stay.
struct CallFields {
  std::string BoardName;
  std::string SysopName;
  bool LocalMode = true;
  int ComPort = 0;
  std::string BaudText;
  int GraphicsMode = 1;
  int SecurityLevel = 0;
  int MinutesLeft = 0;
  bool operator==(const CallFields&) const = default;
};

inline CallFields SessionCallFields() {
  return {Session.BoardName.Str(), Session.SysopName.Str(), Session.LocalMode,     Session.ComPort,
          Session.BaudText.Str(),  Session.GraphicsMode,    Session.SecurityLevel, Session.MinutesLeft};
}

inline std::ostream& operator<<(std::ostream& out, const CallFields& f) {
  return out << "{" << f.BoardName << "|" << f.SysopName << "|local " << f.LocalMode << " port " << f.ComPort << "|"
             << f.BaudText << "|graphics " << f.GraphicsMode << " security " << f.SecurityLevel << " minutes "
             << f.MinutesLeft << "}";
}
