/*
 * Opens a Mystic user base whose record layout the user file itself does not name, and hands back
 * a source ready to walk. The file is opened and its framing checked first; then a version string
 * from a mystic.dat decides between the two layouts, and failing that, a scan of the records does.
 * The walk starts once a layout is settled; otherwise the source comes back stopped with a
 * problem. What each mystic.dat lacked is gathered as notes along the way, and they surface if the
 * scan settles nothing either.
 */
#include "userbase/mystic_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos_errors.h"
#include "platform/files.h"
#include "platform/retry.h"
#include "userbase/fixed_record_source.h"
#include "userbase/mystic_format.h"
#include "userbase/user_base_problem.h"
#include "userbase/user_base_signature.h"

namespace {

// A length byte and up to eight characters.
constexpr std::size_t DataChangedSize = 9;  // String[8]
// A 1.12 alpha below this still has the 1.10 layout: "1.12 A38" is read as 1.10, "1.12 A39" as
// 1.12.
constexpr int FirstLayout112Alpha = 39;
constexpr std::size_t ScanRecords = 64;

std::string Called(std::string_view usersPath) { return UserBaseCalled(UserBaseKind::Mystic, usersPath); }

bool IsDigit(char character) { return character >= '0' && character <= '9'; }

// "1.12 A46" -> 46; none without " A" and digits after the version.
std::optional<int> AlphaNumber(std::string_view rest) {
  // At least one digit must follow " A", so a plain "1.12", whose rest is empty, gives none.
  if (rest.size() < 3 || rest.substr(0, 2) != " A") return std::nullopt;
  int number = 0;
  for (const char character : rest.substr(2)) {
    if (!IsDigit(character)) return std::nullopt;
    number = number * 10 + (character - '0');
  }
  return number;
}

// Where mystic.dat may be: beside the data folder, then $mysticbbs.
std::vector<std::string> DataFolders(std::string_view usersPath) {
  std::error_code ignored;
  // Made absolute first, so that a bare "users.dat" also has two parents to climb:
  // /bbs/data/users.dat gives /bbs.
  const std::filesystem::path users = std::filesystem::absolute(ResolveDosPath(usersPath), ignored).lexically_normal();
  std::vector<std::string> folders{users.parent_path().parent_path().string()};
  if (const char* configured = std::getenv("mysticbbs"); configured != nullptr && *configured != '\0') {
    folders.emplace_back(configured);
  }
  return folders;
}

void AddNote(std::string& notes, const std::string& note) {
  if (!notes.empty()) notes += ", ";
  notes += note;
}

// DataChanged of the folder's mystic.dat; none, with a note, when it is
// missing or cannot be read.
std::optional<std::string> DataChangedIn(const std::string& folder, std::string& notes) {
  const std::string path = ResolveDosPath(folder + "/mystic.dat");
  // Not held up by a FIFO or a device in its place.
  const int descriptor = Retried([&] { return open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); });
  if (descriptor < 0) {
    AddNote(notes, errno == ENOENT ? "no mystic.dat in " + folder : path + " cannot be read: " + std::strerror(errno));
    return std::nullopt;
  }
  std::array<unsigned char, DataChangedSize> field{};
  struct stat status {};
  // Asked of the open descriptor, not the path, so what is checked is what is then read.
  const bool file = fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
  const ssize_t count = file ? Retried([&] { return pread(descriptor, field.data(), field.size(), 0); }) : -1;
  // Kept before the close, which may set errno itself.
  const int error = errno;
  ::close(descriptor);
  if (!file) {
    AddNote(notes, path + " is not a file");
  } else if (count < 0) {
    AddNote(notes, path + " cannot be read: " + std::strerror(error));
  } else if (static_cast<std::size_t>(count) < field.size() || field[0] > DataChangedSize - 1) {
    AddNote(notes, path + " holds no version of Mystic's data");
  } else {
    // The length byte 8 followed by "1.12 A46" gives those eight characters; a shorter length
    // leaves out what lies behind it.
    return std::string(reinterpret_cast<const char*>(field.data() + 1), field[0]);
  }
  return std::nullopt;
}

// Every record read once; a file cut meanwhile is told by the walk after.
// None, with the verdict, when the records do not settle it; none, with
// errno and no verdict, when a read fails.
const UserFileFormat* LayoutOfRecords(int descriptor, std::string& verdict) {
  // Both layouts have this record size, so one stride serves both tests.
  constexpr std::size_t RecordSize = Mystic110UserFile.RecordSize;
  std::vector<unsigned char> block(ScanRecords * RecordSize);
  bool all110 = true;
  bool all112 = true;
  // Goes on while either layout still fits, since one misfit anywhere rules a layout out for the
  // whole file.
  for (off_t offset = 0; all110 || all112;) {
    const ssize_t count = Retried([&] { return pread(descriptor, block.data(), block.size(), offset); });
    // The verdict stays empty here, which is how the caller tells a failed read from an undecided
    // scan.
    if (count < 0) return nullptr;
    const std::size_t records = static_cast<std::size_t>(count) / RecordSize;
    for (std::size_t index = 0; index < records; ++index) {
      const unsigned char* record = block.data() + index * RecordSize;
      all110 = all110 && FitsMysticLayout(Mystic110UserFile, record);
      all112 = all112 && FitsMysticLayout(Mystic112UserFile, record);
    }
    if (records < ScanRecords) break;
    offset += static_cast<off_t>(block.size());
  }
  // Settled when exactly one layout survived. A file without records rules out neither, so it ends
  // as fitting both.
  if (all110 != all112) return all110 ? &Mystic110UserFile : &Mystic112UserFile;
  verdict = all110 ? "its records fit both the 1.10 and the 1.12 layout"
                   : "its records fit neither the 1.10 nor the 1.12 layout";
  return nullptr;
}

}  // namespace

// Takes a digit, a point and two digits, then the end or a space: "1.12 A46" passes, "1.120" is
// NotAVersion and "1.13" is Unknown.
MysticDataVersion MysticDataVersionNamed(std::string_view dataChanged) {
  if (dataChanged.size() < 4 || !IsDigit(dataChanged[0]) || dataChanged[1] != '.' || !IsDigit(dataChanged[2]) ||
      !IsDigit(dataChanged[3]) || (dataChanged.size() > 4 && dataChanged[4] != ' ')) {
    return MysticDataVersion::NotAVersion;
  }
  const std::string_view version = dataChanged.substr(0, 4);
  const std::string_view rest = dataChanged.substr(4);
  if (version == "1.10" || version == "1.11") return MysticDataVersion::Layout110;
  if (version != "1.12") return MysticDataVersion::Unknown;
  const std::optional<int> alpha = AlphaNumber(rest);
  // A 1.12 without a readable alpha number counts as the newer layout.
  return alpha && *alpha < FirstLayout112Alpha ? MysticDataVersion::Layout110 : MysticDataVersion::Layout112;
}

// Tests the handle and the equally long string right behind it, at 8 and 39 for 1.10, at 109 and
// 140 for 1.12. Both must fit, which makes a chance match less likely.
bool FitsMysticLayout(const UserFileFormat& layout, const unsigned char* record) {
  const NameSpot handle = layout.Name;
  // Size counts the length byte too: 31 bytes hold 30 characters.
  const std::size_t capacity = handle.Size - 1u;
  return FitsShortString(record + handle.Offset, capacity, false) &&
         FitsShortString(record + handle.Offset + handle.Size, capacity, true);
}

// Gives either a format or a problem, never both. The first folder whose mystic.dat names a
// version decides, and later folders and the records are then not asked.
MysticLayout MysticLayoutOf(std::string_view usersPath, int descriptor) {
  const auto refused = [&](std::string what) {
    return MysticLayout{nullptr, Refused(UserBaseKind::Mystic, std::string(usersPath), std::move(what))};
  };
  std::string notes;
  const std::vector<std::string> folders = DataFolders(usersPath);
  for (const std::string& folder : folders) {
    const std::optional<std::string> dataChanged = DataChangedIn(folder, notes);
    if (!dataChanged) continue;
    switch (MysticDataVersionNamed(*dataChanged)) {
      case MysticDataVersion::Layout110: return {&Mystic110UserFile, std::nullopt};
      case MysticDataVersion::Layout112: return {&Mystic112UserFile, std::nullopt};
      case MysticDataVersion::Unknown:
        // Refused at once instead of trying the records: the scan knows two layouts and could
        // mistake another version's for one of them.
        return refused(Called(usersPath) + ": mystic.dat in " + folder + " names Mystic's data of \"" + *dataChanged +
                       "\"; the door reads the users.dat of Mystic 1.10 to 1.12");
      case MysticDataVersion::NotAVersion:
        AddNote(notes, "mystic.dat in " + folder + " names no version of Mystic's data");
        break;
    }
  }
  // A single folder means the variable was unset or empty.
  if (folders.size() == 1) AddNote(notes, "mysticbbs is not set");
  std::string verdict;
  if (const UserFileFormat* layout = LayoutOfRecords(descriptor, verdict)) return {layout, std::nullopt};
  // Here errno is still that of the failed read, so no call may come between the scan and this
  // line.
  if (verdict.empty()) return {nullptr, CallFailed(UserBaseKind::Mystic, std::string(usersPath), errno)};
  return refused(Called(usersPath) + ": its version cannot be told: " + notes + ", and " + verdict +
                 "; put Mystic's mystic.dat beside the data folder, or set mysticbbs to its folder");
}

// The result is never null: each failure is kept as a problem in the source returned.
std::unique_ptr<UserSource> OpenMysticUserBase(std::string_view usersPath, bool offerSysop) {
  // Both layouts frame the file alike: one that is no users.dat at all is
  // told so before its version is asked.
  auto users = std::make_unique<UserFileReader>(Mystic110UserFile);
  if (!users->OpenFile(usersPath)) {
    // OpenFile leaves just errno, so the problem has to be made here; RefuseUnlessWhole below
    // records its own.
    users->StopWith(NotOpened(UserBaseKind::Mystic, std::string(usersPath), errno));
    return users;
  }
  if (!users->RefuseUnlessWhole()) return users;
  MysticLayout layout = MysticLayoutOf(usersPath, users->Descriptor());
  if (layout.Format == nullptr) {
    // A missing format always comes with a problem, so it can be taken without a test.
    users->StopWith(std::move(*layout.Problem));
    return users;
  }
  // Replaces the 1.10 format given at construction, which served for the framing check, with the
  // one found.
  users->Start(*layout.Format, offerSysop);
  return users;
}
