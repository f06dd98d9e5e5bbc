/*
 * Tells the kinds of user base apart by matching the start of a file and its size against a table
 * of signatures. ReadFileHead does the reading; the checks then work on that FileHead alone, so
 * one read serves several of them. LooksLike and WhatItLacks look up the row of a given kind,
 * while KindItLooksLike goes through the rows in order and LikelyKindHint puts its answer into
 * words.
 */
#include "userbase/user_base_signature.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string_view>

#include "platform/retry.h"
#include "userbase/fixed_record_format.h"
#include "userbase/mystic_format.h"
#include "userbase/mystic_source.h"
#include "userbase/synchronet_records.h"
#include "userbase/telegard_format.h"
#include "userbase/wwiv_format.h"

namespace {

// The record's bytes when the head holds it whole.
const unsigned char* RecordAt(const FileHead& head, std::size_t size, std::size_t index) {
  // Null when the head ends too early: record 1 of 893 bytes needs 1786 bytes in the head. Callers
  // must test for it before adding an offset.
  return head.Bytes.size() >= (index + 1) * size ? head.Bytes.data() + index * size : nullptr;
}

// Size is the whole file's, not the head's, so a cut past the head shows too. Zero bytes divide
// evenly; only atLeast turns an empty file away.
bool WholeRecords(const FileHead& head, std::size_t size, std::size_t atLeast) {
  return head.Size % size == 0 && head.Size >= atLeast * size;
}

// Bytes from 128 up pass, so names with code page letters count as text.
bool IsText(unsigned char character) { return character >= 32 && character != 127; }

// A name of the field's size that ends in a NUL, text before it.
bool FitsNulEndedName(const unsigned char* field, std::size_t size) {
  const unsigned char* end = std::find(field, field + size, 0);
  // A field without a NUL fails; one that begins with a NUL passes as an empty name.
  return end != field + size && std::all_of(field, end, IsText);
}

bool LooksLikeEnigma(const FileHead& head) {
  // The length is tested first, since std::equal would read past the end of a shorter head.
  return head.Bytes.size() >= SqliteFileHeader.size() &&
         std::equal(SqliteFileHeader.begin(), SqliteFileHeader.end(), head.Bytes.begin());
}

bool LooksLikeSynchronet(const FileHead& head) {
  std::string ignored;
  return !LooksLikeEnigma(head) && SynchronetShapeOf(head.Bytes, ignored).has_value();
}

// Record 0 as WWIV leaves it, never written; the sysop's name NUL-ended.
bool LooksLikeWwiv(const FileHead& head) {
  const std::size_t size = WwivUserFile.RecordSize;
  const unsigned char* placeholder = RecordAt(head, size, 0);
  const unsigned char* sysop = RecordAt(head, size, 1);
  // The null tests must stay ahead of the reads, which && then skips.
  return WholeRecords(head, size, 2) && placeholder != nullptr && sysop != nullptr &&
         std::all_of(placeholder, placeholder + size, [](unsigned char byte) { return byte == 0; }) &&
         FitsNulEndedName(sysop + WwivUserFile.Name.Offset, WwivUserFile.Name.Size);
}

// Both layouts are tried on the same record 0, but the file's size is measured by the 1.10 record
// size alone.
bool LooksLikeMystic(const FileHead& head) {
  const unsigned char* sysop = RecordAt(head, Mystic110UserFile.RecordSize, 0);
  return WholeRecords(head, Mystic110UserFile.RecordSize, 1) && sysop != nullptr &&
         (FitsMysticLayout(Mystic110UserFile, sysop) || FitsMysticLayout(Mystic112UserFile, sysop));
}

// The template and the sysop: names within 36 characters of text.
bool LooksLikeTelegard(const FileHead& head, const UserFileFormat& format) {
  constexpr std::size_t LongestName = 36;
  if (!WholeRecords(head, format.RecordSize, format.LeadingRecords)) return false;
  for (std::size_t index = 0; index < format.LeadingRecords; ++index) {
    const unsigned char* record = RecordAt(head, format.RecordSize, index);
    // Empty names are allowed, so leading records of zeros pass when the size is right; this is a
    // weaker mark than the others.
    if (record == nullptr || !FitsShortString(record + format.Name.Offset, LongestName, true)) return false;
  }
  return true;
}

// Fits is a plain function pointer, so the lambdas in the table must capture nothing; they serve
// to bind one check to two formats.
struct Signature {
  UserBaseKind Kind;
  bool (*Fits)(const FileHead& head);
  std::string_view Lacking;  // what a file that does not fit lacks
};

// The plainest marks first: a hint names the first that fits.
constexpr std::array<Signature, 6> Signatures{{
    {UserBaseKind::Enigma, LooksLikeEnigma, "it is no SQLite database"},
    {UserBaseKind::Synchronet, LooksLikeSynchronet, "its first record is neither a user.tab nor a user.dat record"},
    {UserBaseKind::Wwiv, LooksLikeWwiv,
     "record 0 is not the empty one WWIV leaves, or the sysop's name is no NUL-ended text"},
    {UserBaseKind::Mystic, LooksLikeMystic, "the sysop's record holds no handle in either of Mystic's layouts"},
    {UserBaseKind::Telegard2, [](const FileHead& head) { return LooksLikeTelegard(head, Telegard2UserFile); },
     "its first two records hold no names"},
    {UserBaseKind::Telegard, [](const FileHead& head) { return LooksLikeTelegard(head, TelegardUserFile); },
     "its first two records hold no names"},
}};

const Signature& SignatureOf(UserBaseKind kind) {
  for (const Signature& signature : Signatures) {
    if (signature.Kind == kind) return signature;
  }
  // Reached only by a value outside the enum, since each kind has its row.
  return Signatures.back();
}

}  // namespace

std::optional<FileHead> ReadFileHead(int descriptor) {
  struct stat status {};
  if (fstat(descriptor, &status) != 0) return std::nullopt;
  FileHead head;
  head.Size = static_cast<std::uint64_t>(status.st_size);
  head.Bytes.resize(HeadSize);
  std::size_t filled = 0;
  // One pread may bring less than asked, so reading goes on from what is filled. A file of 40000
  // bytes fills 40000, then a count of 0 ends the loop.
  while (filled < head.Bytes.size()) {
    const ssize_t count = Retried([&] {
      return pread(descriptor, head.Bytes.data() + filled, head.Bytes.size() - filled, static_cast<off_t>(filled));
    });
    if (count < 0) return std::nullopt;
    if (count == 0) break;
    filled += static_cast<std::size_t>(count);
  }
  // Drops the unread zeros: the checks take Bytes.size() as the count of bytes really read.
  head.Bytes.resize(filled);
  return head;
}

bool LooksLike(UserBaseKind kind, const FileHead& head) { return SignatureOf(kind).Fits(head); }

std::string_view WhatItLacks(UserBaseKind kind) { return SignatureOf(kind).Lacking; }

// The kind tried is skipped even when the file fits it, so an answer alone does not prove that the
// file is foreign.
std::optional<UserBaseKind> KindItLooksLike(const FileHead& head, UserBaseKind tried) {
  for (const Signature& signature : Signatures) {
    if (signature.Kind != tried && signature.Fits(head)) return signature.Kind;
  }
  return std::nullopt;
}

std::string LikelyKindHint(const FileHead& head, UserBaseKind tried, const std::string& path) {
  const std::optional<UserBaseKind> kind = KindItLooksLike(head, tried);
  if (!kind) return "";
  const std::string package(PackageNameOf(*kind));
  // Of the package names only ENiGMA½ begins with a vowel.
  const std::string article = package.starts_with('E') ? "an " : "a ";
  return ": it looks like " + article + package + " user base: name its kind, --userbase " +
         std::string(SettingNameOf(*kind)) + ':' + path;
}

std::string LikelyKindHint(int descriptor, UserBaseKind tried, const std::string& path) {
  const std::optional<FileHead> head = ReadFileHead(descriptor);
  // An unreadable head gives no hint, and the caller's message stands without it.
  return head ? LikelyKindHint(*head, tried, path) : "";
}

// The first byte is the length and is not counted in the capacity, so the field must span capacity
// + 1 bytes. With capacity 36, a length of 37 is refused, while a length of 5 has bytes 1 to 5
// checked and whatever follows ignored.
bool FitsShortString(const unsigned char* field, std::size_t capacity, bool mayBeEmpty) {
  const std::size_t length = field[0];
  if (length > capacity || (length == 0 && !mayBeEmpty)) return false;
  return std::all_of(field + 1, field + 1 + length, IsText);
}
