#pragma once

// The fixed-record formats the door knows, Telegard's, Mystic's and WWIV's:
// found by their setting names, each decoded by a function made for it.

#include <string_view>

#include "userbase/fixed_record_format.h"

// The walk decodes a record of one of the door's own formats with a function
// made for it, in which every place and type is a constant, so that nothing
// is looked up or branched on per field; a format described anywhere else
// with one that reads the description.
using UserEntryDecoder = void (*)(const UserFileFormat& format, const unsigned char* record, UserEntry& entry);
UserEntryDecoder DecoderFor(const UserFileFormat& format);

// The fixed-record format whose setting name this is, compared without
// regard to case; none for a name no such format has.
const UserFileFormat* UserFileFormatNamed(std::string_view name);
