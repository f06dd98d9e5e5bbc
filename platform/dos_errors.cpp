/*
 * Translates errno in two steps: errors with a close DOS counterpart map directly, and the rest
 * take a number from the action that failed.
 */
#include "platform/dos_errors.h"

#include <cerrno>

std::int16_t DosCodeFromErrno(int error, FileAction action) {
  switch (error) {
    // DOS tells a missing directory (3) from a missing file (2); errno has one code for both.
    case ENOENT: return action == FileAction::Directory ? DosError::PathNotFound : DosError::FileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return DosError::PathNotFound;
    case EMFILE:
    case ENFILE: return DosError::TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EBUSY: return DosError::AccessDenied;
    case EBADF: return DosError::BadHandle;
    default: break;
  }
  // A full disk lands here: ENOSPC while writing becomes 101.
  switch (action) {
    case FileAction::Read: return DosError::ReadPastEnd;
    case FileAction::Write: return DosError::WriteError;
    case FileAction::Open: return DosError::AccessDenied;
    case FileAction::Close: return DosError::BadHandle;
    case FileAction::Directory: return DosError::PathNotFound;
  }
  return DosError::AccessDenied;
}
