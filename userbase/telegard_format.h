#pragma once

// Telegard's USER.LST in its two layouts, the door's own formats: the
// 2089-byte records of the door's first form and Telegard 2.x's 893-byte
// ones (VALDREK_USERFILE's 2089 and tg2).

#include "userbase/fixed_record_format.h"

// Telegard's USER.LST: record 0 is the new-user template, record 1 the sysop.
// The deleted mark is the whole name "PURGED USER", length byte included, so
// a longer name that merely starts with it is an ordinary user.
inline constexpr UserFileFormat TelegardUserFile{
    .SettingName = "2089",
    .Package = "",
    .FileName = "USER.LST",
    .Kind = UserBaseKind::Telegard,
    .RecordSize = 2089,
    .LeadingRecords = 2,
    .FirstRecordNumber = 0,
    .Name = {0, 418, NameType::LengthPrefixed},
    .Spots = SpotsOf({
        {Measure::MessagesPosted, {{418, FieldType::Int16}}},
        {Measure::PrivateMailPosted, {{420, FieldType::Int16}}},
        {Measure::Uploads, {{2008, FieldType::Int16}}},
        {Measure::Downloads, {{2010, FieldType::Int16}}},
        {Measure::UploadK, {{2012, FieldType::Int32}}},
        {Measure::DownloadK, {{2016, FieldType::Int32}}},
        {Measure::MinutesOnline, {{2055, FieldType::Int32}}},
        {Measure::Calls, {{2059, FieldType::Int16}}},
    }),
    .Since = {},
    .Deleted = {0, "\x0BPURGED USER"},
    .Unranked = {},
};

// Telegard 1.7 to 2.5 (Turbo Pascal packing): record 0 a copy of the sysop's
// record as a template, record 1 the sysop. Deleted users keep their names
// and are marked by a flag byte of any value; tools that mark purges by the
// name are honoured too, so their files rank the same.
inline constexpr UserFileFormat Telegard2UserFile{
    .SettingName = "tg2",
    .Package = "",
    .FileName = "USER.LST",
    .Kind = UserBaseKind::Telegard2,
    .RecordSize = 893,
    .LeadingRecords = 2,
    .FirstRecordNumber = 0,
    .Name = {0, 37, NameType::LengthPrefixed},
    .Spots = SpotsOf({
        {Measure::MessagesPosted, {{763, FieldType::Int16}}},
        {Measure::PrivateMailPosted, {{765, FieldType::Int16}}},
        {Measure::Uploads, {{755, FieldType::Int16}}},
        {Measure::Downloads, {{757, FieldType::Int16}}},
        {Measure::UploadK, {{743, FieldType::Int32}}},
        {Measure::DownloadK, {{749, FieldType::Int32}}},
        {Measure::MinutesOnline, {{737, FieldType::Int32}}},
        {Measure::Calls, {{759, FieldType::Int16}}},
    }),
    .Since = {},
    .Deleted = {0, "\x0BPURGED USER"},
    .Unranked = {{366, FieldType::UInt8}, 0xFF},
};

static_assert(IsSoundFormat(TelegardUserFile));
static_assert(IsSoundFormat(Telegard2UserFile));
