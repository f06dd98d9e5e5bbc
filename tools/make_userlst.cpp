// make-userlst: writes a realistic user base (a Telegard USER.LST in the
// 2089-byte layout or Telegard 2.x's, Mystic's users.dat, WWIV's user.lst,
// Synchronet's user.tab or user.dat, ENiGMA's user.sqlite3) for tests, the
// sample BBS and the benchmarks.

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "tools/enigma_user_base_writer.h"
#include "tools/synchronet_user_list.h"
#include "tools/user_list_generator.h"
#include "userbase/fixed_record_formats.h"
#include "userbase/telegard_format.h"
#include "userbase/user_base_kind.h"

namespace {

constexpr const char* Usage =
    "Usage: make-userlst [options] FILE\n"
    "Writes a user file to FILE: for Telegard record 0 the new-user template,\n"
    "record 1 the sysop, then the users. The same options and seed always give\n"
    "the same file.\n"
    "\n"
    "  --format NAME       2089: records of 2089 bytes (default); tg2: Telegard 1.7\n"
    "                      to 2.5, records of 893 bytes, names of at most 36;\n"
    "                      mystic-1.10, mystic-1.12: Mystic's data/users.dat,\n"
    "                      record 0 the sysop; wwiv: WWIV 5's data/user.lst,\n"
    "                      record 0 blank, record 1 the sysop; names of at most 30;\n"
    "                      synchronet: Synchronet's user.tab (3.21, record 0 the\n"
    "                      sysop); synchronet-dat: its user.dat of 3.19; enigma:\n"
    "                      an ENiGMA user.sqlite3 (below)\n"
    "  --seed N            seed of the generator (default 1)\n"
    "  --users N           users after the leading records (default 100)\n"
    "  --purged PERCENT    2089 and tg2 only: share of users named PURGED USER\n"
    "                      (default 5; tg2: 1); enigma: of users removed, gaps\n"
    "                      in the ids (default 5)\n"
    "  --deleted PERCENT   all but 2089: share of users flagged as deleted (Mystic\n"
    "                      also: left out of the call stats, a QWK network account;\n"
    "                      WWIV also: inactive; Synchronet: DELETED or INACTIVE),\n"
    "                      their names kept (default 5)\n"
    "  --long-names PERCENT  share of names longer than 36 characters (default 0;\n"
    "                      the file keeps what its name field holds)\n"
    "  --extremes PERCENT  share of users with values beyond what a BBS keeps:\n"
    "                      wrapped and negative counts, minutes and K beyond 16\n"
    "                      bits (default 0)\n"
    "  --mystic-dat DIR    Mystic only: also write DIR/mystic.dat naming the\n"
    "                      layout's version and FILE's folder as the data folder\n"
    "  --help              this text\n"
    "\n"
    "With --format enigma, FILE is a new ENiGMA user.sqlite3 instead: ENiGMA's\n"
    "schema, user 1 the sysop, every property a text row; a purged user is a gap\n"
    "in the ids, extremes are counts past 16 bits and bytes past 32 bits.\n"
    "  --journal wal|rollback  the write-ahead log, as ENiGMA since 2026-04\n"
    "                      (default), or the rollback journal of older ones\n"
    "  --disabled PERCENT  share of users disabled (default 1)\n"
    "  --inactive PERCENT  share of users inactive (default 1)\n"
    "  --locked PERCENT    share of users locked (default 0.5)\n"
    "  --utf8-names PERCENT  share of names past ASCII (default 0)\n"
    "  --decimal-text PERCENT  share of users whose counts read '12.0' (default 0)\n"
    "  --page-size N       SQLite's page size, a power of two from 512 to 65536\n"
    "                      (default 4096, as ENiGMA leaves it)\n";

// strtoull by itself would skip blanks and accept a sign, turning "-1" into a huge number, so the
// text must start with a digit; that also refuses empty text. On failure the value is left
// untouched.
bool ParseCount(const char* text, std::uint64_t& value) {
  if (*text < '0' || *text > '9') return false;
  char* end = nullptr;
  // strtoull sets errno on overflow but never clears it, so an old error would otherwise look like
  // a bad number.
  errno = 0;
  const unsigned long long parsed = std::strtoull(text, &end, 10);
  if (errno != 0 || *end != '\0') return false;
  value = parsed;
  return true;
}

// Turns a percentage into a share per million: 0.5 becomes 5000 and 100 becomes 1000000. The range
// test is written as a negation so that NaN, which fails every comparison, is refused as well.
bool ParsePercent(const char* text, std::uint32_t& perMillion) {
  char* end = nullptr;
  const double percent = std::strtod(text, &end);
  if (end == text || *end != '\0' || !(percent >= 0 && percent <= 100)) return false;
  // Rounded, because a decimal fraction times 10000 can land just under the whole number and a
  // plain cast would lose one.
  perMillion = static_cast<std::uint32_t>(std::lround(percent * 10000));
  return true;
}

std::optional<SynchronetLayout> SynchronetLayoutNamed(std::string_view name) {
  if (name == "synchronet") return SynchronetLayout::UserTab;
  if (name == "synchronet-dat") return SynchronetLayout::UserDat;
  return std::nullopt;
}

// Returns 2 for a wrong command line; main returns 1 when writing fails.
int Fail(const std::string& message) {
  std::fprintf(stderr, "make-userlst: %s\n%s", message.c_str(), Usage);
  return 2;
}

}  // namespace

// Reads all options first and only then checks how they combine, so their order on the command
// line does not matter. Control then goes to one of three writers: Synchronet's, ENiGMA's, or the
// one for fixed records, which alone may be followed by a mystic.dat.
int main(int argc, char** argv) {
  UserListOptions options;
  EnigmaBaseOptions enigma;
  bool enigmaFormat = false;
  const UserFileFormat* format = &TelegardUserFile;
  std::optional<SynchronetLayout> synchronet;
  // Kept apart from the options because the default depends on the format, and an explicit 0 must
  // be told from an option not given.
  std::optional<std::uint32_t> purged, deleted;
  const char* path = nullptr;
  const char* mysticDat = nullptr;
  for (int index = 1; index < argc; ++index) {
    const std::string_view option = argv[index];
    if (option == "--help" || option == "-h") {
      std::fputs(Usage, stdout);
      return 0;
    }
    // Anything without two leading dashes, other than -h, is taken as FILE, even with a single
    // dash.
    if (!option.starts_with("--")) {
      if (path != nullptr) return Fail("only one FILE");
      path = argv[index];
      continue;
    }
    // Past this point each option takes a value. The next argument is consumed whatever it looks
    // like, even if it starts with dashes.
    if (index + 1 >= argc) return Fail(std::string(option) + " needs a value");
    const char* value = argv[++index];
    std::uint64_t number = 0;
    bool good = false;
    std::uint32_t share = 0;
    if (option == "--format") {
      // All three variables are set each time, so the last --format wins. Synchronet and ENiGMA
      // have no fixed record format here; the Telegard pointer only keeps format non-null for
      // them, so that null means an unknown name.
      synchronet = SynchronetLayoutNamed(value);
      enigmaFormat = std::string_view(value) == "enigma";
      format = synchronet || enigmaFormat ? &TelegardUserFile : UserFileFormatNamed(value);
      good = format != nullptr;
    } else if (option == "--journal") {
      enigma.Wal = std::string_view(value) == "wal";
      good = enigma.Wal || std::string_view(value) == "rollback";
    } else if (option == "--disabled") {
      good = ParsePercent(value, enigma.DisabledPerMillion);
    } else if (option == "--inactive") {
      good = ParsePercent(value, enigma.InactivePerMillion);
    } else if (option == "--locked") {
      good = ParsePercent(value, enigma.LockedPerMillion);
    } else if (option == "--utf8-names") {
      good = ParsePercent(value, enigma.Utf8NamesPerMillion);
    } else if (option == "--decimal-text") {
      good = ParsePercent(value, enigma.DecimalTextPerMillion);
    } else if (option == "--page-size") {
      // A power of two shares no bit with the number below it: 4096 & 4095 is 0, while 5000 & 4999
      // is not. The number is stored before the verdict is known, but a bad one ends the run
      // below.
      good = ParseCount(value, number) && number >= 512 && number <= 65536 && (number & (number - 1)) == 0;
      enigma.PageSize = static_cast<int>(number);
    } else if (option == "--seed") {
      good = ParseCount(value, options.Seed);
    } else if (option == "--users") {
      // At most 2147483647 users, the largest signed 32-bit number.
      good = ParseCount(value, number) && number <= (std::uint64_t{1} << 31) - 1;
      options.Users = static_cast<std::int64_t>(number);
    } else if (option == "--purged") {
      good = ParsePercent(value, share);
      purged = share;
    } else if (option == "--deleted") {
      good = ParsePercent(value, share);
      deleted = share;
    } else if (option == "--long-names") {
      good = ParsePercent(value, options.LongNamesPerMillion);
    } else if (option == "--extremes") {
      good = ParsePercent(value, options.ExtremesPerMillion);
    } else if (option == "--mystic-dat") {
      mysticDat = value;
      good = *value != '\0';
    } else {
      return Fail("unknown option " + std::string(option));
    }
    if (!good) return Fail("bad value for " + std::string(option) + ": " + value);
  }
  if (path == nullptr) return Fail("no FILE given");
  if (synchronet) {
    // Tests whether the option was given, not its value, so --purged 0 is refused too.
    if (purged) return Fail("--purged: Synchronet marks deleted users by a flag (--deleted)");
    options.PurgedPerMillion = 0;
    options.DeletedPerMillion = deleted.value_or(50000);
    if (!WriteSynchronetUserList(path, options, *synchronet)) {
      std::fprintf(stderr, "make-userlst: %s: %s\n", path, std::strerror(errno));
      return 1;
    }
    return 0;
  }
  if (enigmaFormat) {
    if (deleted) return Fail("--deleted: ENiGMA removes users (--purged) or disables them (--disabled)");
    options.PurgedPerMillion = purged.value_or(50000);
    // Copied only now, when seed, users, long names, extremes and the purged share are final; an
    // earlier copy would miss options that came later.
    enigma.Users = options;
    const std::string error = WriteEnigmaUserBase(path, enigma);
    if (error.empty()) return 0;
    std::fprintf(stderr, "make-userlst: %s: %s\n", path, error.c_str());
    return 1;
  }
  // A format can mark a deletion by flag bits, by a special name, or by both. The two tests decide
  // which options are allowed and which defaults apply.
  const bool flags = format->Unranked.Bits != 0;
  const bool purgedByName = !format->Deleted.Bytes.empty();
  if (deleted && !flags) return Fail("--deleted needs a format with flags (not 2089)");
  // Here --purged 0 is accepted for any of these formats, as it asks for nothing; --deleted 0
  // still needs flags.
  if (purged && *purged > 0 && !purgedByName) return Fail("--purged needs a format that marks purges by the name");
  if (mysticDat != nullptr && format->Package != "Mystic") return Fail("--mystic-dat needs a Mystic format");
  // Boards with the flag mark most deletions by it.
  options.PurgedPerMillion = purged.value_or(!purgedByName ? 0 : flags ? 10000 : 50000);
  // The defaults must fit the format, because WriteUserList refuses a share the format cannot
  // mark. With flags and a purge name they are 1% purged and 5% flagged, with flags alone 0% and
  // 5%, with the name alone 5% and 0%.
  options.DeletedPerMillion = deleted.value_or(flags ? 50000 : 0);
  if (!WriteUserList(path, options, *format)) {
    std::fprintf(stderr, "make-userlst: %s: %s\n", path, std::strerror(errno));
    return 1;
  }
  if (mysticDat != nullptr) {
    std::error_code ignored;
    // Made absolute, so the stored folder does not depend on where a later reader is started:
    // out/users.dat written from /bbs gives /bbs/out. The overload with an error code reports a
    // failure there instead of throwing.
    const std::string dataFolder = std::filesystem::absolute(path, ignored).parent_path().string();
    const std::string directory = std::filesystem::absolute(mysticDat, ignored).string();
    if (!WriteMysticDat(directory, *format, dataFolder, options.Users)) {
      std::fprintf(stderr, "make-userlst: %s/mystic.dat: %s\n", mysticDat, std::strerror(errno));
      return 1;
    }
  }
  return 0;
}
