/*
 * Pairs each known format's description with a decoder compiled for it, in one table. A setting
 * name finds the description, and the description's address then finds the decoder.
 */
#include "userbase/fixed_record_formats.h"

#include <array>

#include "platform/ascii_case.h"
#include "userbase/mystic_format.h"
#include "userbase/telegard_format.h"
#include "userbase/wwiv_format.h"

namespace {

// Flattened: the decoding inlined whole, so that the format's constants fold.
template <const UserFileFormat& Format>
[[gnu::flatten]] void DecodeUserEntryOf(const UserFileFormat&, const unsigned char* record, UserEntry& entry) {
  // The description passed in is ignored in favour of the template's own, so this decoder fits
  // that one format alone.
  DecodeUserEntry(Format, record, entry);
}

struct FixedRecordFormat {
  const UserFileFormat* Format;
  UserEntryDecoder Decoder;
};

constexpr std::array<FixedRecordFormat, 5> FixedRecordFormats{{
    {&TelegardUserFile, DecodeUserEntryOf<TelegardUserFile>},
    {&Telegard2UserFile, DecodeUserEntryOf<Telegard2UserFile>},
    {&Mystic110UserFile, DecodeUserEntryOf<Mystic110UserFile>},
    {&Mystic112UserFile, DecodeUserEntryOf<Mystic112UserFile>},
    {&WwivUserFile, DecodeUserEntryOf<WwivUserFile>},
}};

}  // namespace

const UserFileFormat* UserFileFormatNamed(std::string_view name) {
  for (const FixedRecordFormat& known : FixedRecordFormats) {
    if (SameIgnoringAsciiCase(name, known.Format->SettingName)) return known.Format;
  }
  return nullptr;
}

UserEntryDecoder DecoderFor(const UserFileFormat& format) {
  for (const FixedRecordFormat& known : FixedRecordFormats) {
    // Compared by address, not by content: a copy of a known description gets the general decoder,
    // with the same results.
    if (known.Format == &format) return known.Decoder;
  }
  return DecodeUserEntry;
}
