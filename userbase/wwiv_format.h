#pragma once

// WWIV 5's data/user.lst: 1024-byte records, user n at record n. Record 0 is
// never written (zeros on a new file) and record 1 is the sysop; a new
// install writes record 1 as deleted until the sysop signs up.
//
// Counters are 16-bit and wrap at 65,535; kilobytes are 32-bit; the time
// online is a float of seconds. Private mail is the local e-mail, the
// feedback to the sysop and the network e-mail together, which WWIV counts
// apart. Not ranked: inact $01 deleted, $02 inactive.
//
// WWIV opens the file for every access with a blocking flock(LOCK_EX), reads
// too, and closes it after one record: the walk holds a shared lock for no
// longer than one block's read, so that the BBS never waits long behind it.

#include "userbase/fixed_record_format.h"

inline constexpr UserFileFormat WwivUserFile{
    .SettingName = "wwiv",
    .Package = "WWIV",
    .FileName = "user.lst",
    .Kind = UserBaseKind::Wwiv,
    .RecordSize = 1024,
    .LeadingRecords = 2,
    .FirstRecordNumber = 0,
    .Name = {0, 31, NameType::NulTerminated},
    .Spots = SpotsOf({
        {Measure::MessagesPosted, {{694, FieldType::UInt16}}},
        {Measure::PrivateMailPosted, {{696, FieldType::UInt16}, {698, FieldType::UInt16}, {722, FieldType::UInt16}}},
        {Measure::Uploads, {{714, FieldType::UInt16}}},
        {Measure::Downloads, {{716, FieldType::UInt16}}},
        {Measure::UploadK, {{788, FieldType::UInt32}}},
        {Measure::DownloadK, {{792, FieldType::UInt32}}},
        {Measure::MinutesOnline, {{876, FieldType::Seconds32}}},
        {Measure::Calls, {{720, FieldType::UInt16}}},
    }),
    .Since = {183, FieldType::DateText},  // firston
    .Deleted = {},
    .Unranked = {{576, FieldType::UInt8}, 0x01 | 0x02},
    .LockedPerBlock = true,
    .CheckedWhole = true,
};

static_assert(IsSoundFormat(WwivUserFile));
