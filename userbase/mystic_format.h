#pragma once

// Mystic's data/users.dat: a Pascal file of 1536-byte records, no header.
// Record k is user k+1, the sysop user 1 at record 0. 1.10 and 1.12 have
// the same record size and no version field, with the fields at other
// places; mystic.dat, or the records themselves, tell them apart
// (userbase/mystic_source.h).
//
// Neither keeps lifetime minutes online (TimeLeft and TimeBank are today's
// and the bank's), so the measure is not kept. Private mail is Emails, the
// e-mail sent, feedback to the sysop included. Not ranked: $04 deleted, $10
// "no call stats" (left out of the caller statistics by the sysop) and $100
// a QWK network account. Mystic documents no lock on the file; it writes one
// whole record at a time.

#include "userbase/fixed_record_format.h"

inline constexpr std::uint32_t MysticUnrankedFlags = 0x04 | 0x10 | 0x100;

inline constexpr UserFileFormat Mystic110UserFile{
    .SettingName = "mystic-1.10",
    .Package = "Mystic",
    .FileName = "users.dat",
    .Kind = UserBaseKind::Mystic,
    .RecordSize = 1536,
    .LeadingRecords = 1,
    .FirstRecordNumber = 1,
    .Name = {8, 31, NameType::LengthPrefixed},  // Handle, String[30]
    .Spots = SpotsOf({
        {Measure::MessagesPosted, {{1078, FieldType::Int32}}},
        {Measure::PrivateMailPosted, {{1082, FieldType::Int32}}},
        {Measure::Uploads, {{1070, FieldType::Int32}}},
        {Measure::Downloads, {{1058, FieldType::UInt16}}},
        {Measure::UploadK, {{1074, FieldType::Int32}}},
        {Measure::DownloadK, {{1062, FieldType::Int32}}},
        {Measure::Calls, {{1052, FieldType::Int32}}},
    }),
    .Since = {0, FieldType::Int32},  // PermIdx, never reused
    .Deleted = {},
    .Unranked = {{4, FieldType::Int32}, MysticUnrankedFlags},
    .CheckedWhole = true,
};

inline constexpr UserFileFormat Mystic112UserFile{
    .SettingName = "mystic-1.12",
    .Package = "Mystic",
    .FileName = "users.dat",
    .Kind = UserBaseKind::Mystic,
    .RecordSize = 1536,
    .LeadingRecords = 1,
    .FirstRecordNumber = 1,
    .Name = {109, 31, NameType::LengthPrefixed},
    .Spots = SpotsOf({
        {Measure::MessagesPosted, {{1269, FieldType::Int32}}},
        {Measure::PrivateMailPosted, {{1273, FieldType::Int32}}},
        {Measure::Uploads, {{1261, FieldType::Int32}}},
        {Measure::Downloads, {{1249, FieldType::UInt16}}},
        {Measure::UploadK, {{1265, FieldType::Int32}}},
        {Measure::DownloadK, {{1253, FieldType::Int32}}},
        {Measure::Calls, {{1243, FieldType::Int32}}},
    }),
    .Since = {0, FieldType::Int32},
    .Deleted = {},
    .Unranked = {{4, FieldType::Int32}, MysticUnrankedFlags},
    .CheckedWhole = true,
};

static_assert(IsSoundFormat(Mystic110UserFile));
static_assert(IsSoundFormat(Mystic112UserFile));
