#include "door/file_ops.h"

#include "platform/files.h"

bool FileExists(const PString<79>& name) { return DirectoryEntryMatches(name.View()); }
