/*
 * Carries the boards' ranked lists through a league: a board's key pair is made, its lists go out
 * as a packet, a hub merges an inbox of packets into one signed league, and a board loads that
 * league back for display. What must last between runs is kept in files: the secret key, the
 * packet sequence and the hub's merge state. Key work begins with libsodium's start, and output
 * files go through a batch that reports its own error. The merge reads its key, members and state
 * before it touches the inbox, and saves the new state last.
 */
#include "app/league_runs.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "app/export.h"
#include "history/periods.h"
#include "league/bounded_read.h"
#include "league/league_body.h"
#include "league/league_keys.h"
#include "league/league_members.h"
#include "league/league_merge.h"
#include "league/league_packet.h"
#include "league/league_state.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/file_batch.h"
#include "platform/files.h"
#include "ranking/stats_config.h"
#include "session/text_ops.h"

namespace {

// A relative path, so the log lands in the working directory of the run.
constexpr const char* LeagueLog = "league.log";
// 4,194,304 bytes, the bound for the members, sequence and state files; packets and the league
// file have bounds of their own.
constexpr std::size_t MaxSmallFileBytes = 4 * 1024 * 1024;
// Given for the refusal's text alone; the 20 characters of the time stamp and the line end are
// added afterwards.
constexpr std::size_t MaxLogLine = 1024;

int Fail(int code, const std::string& line) {
  ConsoleLineUnchecked("valdrek: " + line);
  return code;
}

// For "out/board.pkt" the second part is "board.pkt"; a path without a slash is all name.
std::pair<std::string, std::string> Split(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return {FolderOf(path), slash == std::string::npos ? path : path.substr(slash + 1)};
}

// One file replaced whole, as the export's are; the code and line when it is not.
int ReplaceFile(const std::string& path, std::string_view bytes) {
  const auto [directory, name] = Split(path);
  FileBatch batch(directory);
  // Commit runs only after a successful Add, and the batch's error tells of whichever of the two
  // failed.
  if (batch.Add(name, bytes) && batch.Commit()) return ExportExit::Done;
  return Fail(ExportExit::WriteFailed,
              batch.Error().Path + " could not be written: " + std::strerror(batch.Error().Errno));
}

// Must succeed before any key is made, loaded or checked; ERROR is left alone on success.
bool Start(std::string& error) {
  if (StartSodium()) return true;
  error = "libsodium cannot start";
  return false;
}

// A refusal goes to standard error and the hub's log, with the time.
void LogRefusal(const Refusal& refusal) {
  // The file's name and what it held come from outside: no control code reaches a terminal or the log.
  const std::string line = Printable(refusal.File + " refused: " + refusal.Reason, MaxLogLine);
  ConsoleLineUnchecked("valdrek: league packet " + line);
  // A log that is a symbolic link is not opened; the refusal is then told on standard error only,
  // and the merge goes on.
  const int log = open(LeagueLog, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (log < 0) return;
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S ", localtime_r(&now, &local));
  // Stamp, text and line end go out in a single appending write, so the entry is added as one
  // piece.
  const std::string entry = stamp + line + "\n";
  [[maybe_unused]] const ssize_t wrote = write(log, entry.data(), entry.size());
  close(log);
}

// Every regular file of the inbox, by name, hidden ones left out, offered
// one at a time, each read within the packet's bound: a larger one is
// refused unread. False, with errno, when the inbox cannot be read.
bool OfferInbox(const std::string& inbox, LeagueMerger& merger) {
  DIR* directory = opendir(inbox.c_str());
  if (directory == nullptr) return false;
  std::vector<std::string> names;
  while (const dirent* entry = readdir(directory)) {
    // The leading dot also rules out "." and "..". The name is copied because readdir may reuse
    // its entry.
    if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
  }
  closedir(directory);
  // readdir promises no order; sorting offers the same inbox in the same order each run, byte by
  // byte, so "10" comes before "2".
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::string path = inbox + "/" + name;
    std::string error;
    if (const std::optional<std::string> bytes = ReadBounded(path, MaxPacketBytes, error)) {
      merger.Offer({path, *bytes});
    } else {
      // An unreadable file becomes a refusal like any other, and the next name is still tried.
      merger.Refuse(path, error);
    }
  }
  return true;
}

std::optional<std::string> ReadSmall(const std::string& path, std::string& error) {
  return ReadBounded(path, MaxSmallFileBytes, error);
}

std::string LeagueName(const NodeSettings& settings) {
  // The hub ranks no users: valdrek.ini's bbs-name needs no Valdrek.cfg beside it.
  if (settings.BbsName) {
    // Stored in Config so that both sources pass through the same trimming and CP437 conversion
    // below.
    Config.BbsName = Text255(std::string_view(settings.BbsName->Text));
  } else if (!LoadStatsConfig()) {
    return "";
  }
  return Cp437ToUtf8(TrimRight(TrimLeft(Config.BbsName)).View());
}

MergeClock ClockNow() { return {static_cast<std::int64_t>(std::time(nullptr)), DayNumber(CurrentClock().Date())}; }

}  // namespace

int RunLeagueKey() {
  std::string error;
  // When libsodium does not start, no pair is attempted and ERROR already holds the reason.
  const std::optional<PublicKey> key = Start(error) ? MakeKeyPair(error) : std::nullopt;
  if (!key) {
    std::fprintf(stderr, "valdrek: %s\n", error.c_str());
    return ExportExit::BadConfig;
  }
  std::printf("%s\n", KeyText(*key).c_str());
  // The key may still sit in the buffer after printf; a failed write to a redirected output shows
  // here.
  return std::fflush(stdout) == 0 ? ExportExit::Done : ExportExit::WriteFailed;
}

int WriteLeaguePacket(const ListSet& own, const std::string& file) {
  std::string error;
  SecretKey secret;
  if (!Start(error) || !LoadSecretKey(secret, error)) return Fail(ExportExit::BadConfig, error);
  std::optional<std::string> kept;
  // No file means no number kept yet. One that exists but cannot be read ends the run, rather than
  // counting as a first packet.
  if (access(SequenceFile, F_OK) == 0) {
    kept = ReadSmall(SequenceFile, error);
    if (!kept) return Fail(ExportExit::BadConfig, std::string(SequenceFile) + ": " + error);
  }
  const auto now = static_cast<std::int64_t>(std::time(nullptr));
  const PacketStamp stamp{now, NextSequence(kept, now)};
  // The sequence is kept before the packet goes out, so that no two packets share one.
  if (const int code = ReplaceFile(SequenceFile, std::to_string(stamp.Sequence) + "\n")) return code;
  return ReplaceFile(file, MakePacket(own, secret, stamp));
}

int RunLeagueMerge(const std::string& inbox, const std::string& membersFile, const std::string& directory,
                   const NodeSettings& settings) {
  // Comes first because it moves the console to standard error and sets up the signals before
  // anything can fail.
  StartListsRun();
  std::string error;
  SecretKey hub;
  if (!Start(error) || !LoadSecretKey(hub, error)) return Fail(ExportExit::BadConfig, error);
  const std::optional<std::string> membersText = ReadSmall(membersFile, error);
  if (!membersText) return Fail(ExportExit::BadConfig, membersFile + ": " + error);
  const std::optional<std::vector<LeagueMember>> members = ParseMembers(*membersText, error);
  if (!members) return Fail(ExportExit::BadConfig, membersFile + ": " + error);
  // A hub's first merge has no state file and starts from an empty state.
  std::optional<LeagueState> state = LeagueState{};
  if (access(LeagueStateFile, F_OK) == 0) {
    const std::optional<std::string> stateText = ReadSmall(LeagueStateFile, error);
    state = stateText ? ParseLeagueState(*stateText, error) : std::nullopt;
    // Read afresh, a lost state would let every replay in.
    if (!state) return Fail(ExportExit::BadConfig, std::string(LeagueStateFile) + ": " + error);
  }
  LeagueMerger merger(*members, *state, ClockNow());
  if (!OfferInbox(inbox, merger)) {
    return Fail(ExportExit::BadDirectory, "the league inbox " + inbox + ": " + std::strerror(errno));
  }
  LeagueMerge merge = merger.Finish(LeagueName(settings));
  // Set before the body is turned into JSON and signed, so the signature covers the key too.
  merge.League.Key = KeyText(PublicKeyOf(hub));
  for (const Refusal& refusal : merge.Refused) LogRefusal(refusal);
  const std::string league = SignedFile(BodyJson(merge.League), hub);
  // league.json shares the lists' batch, so the signed league and the pages come from the same
  // merge.
  if (const int code = WriteListFiles(directory, ListSetOf(merge.League), {{"league.json", league}})) return code;
  // Reached only once the lists are in; a failed list write leaves the previous state in the file.
  return ReplaceFile(LeagueStateFile, LeagueStateText(merge.State));
}

std::optional<ListSet> LoadLeague(const LeagueSettings& settings, std::string& problem) {
  problem.clear();
  // Returns with PROBLEM empty, which tells the caller that no league is set, not that one failed.
  if (!settings.File || !settings.HubKey) return std::nullopt;
  const std::optional<PublicKey> hub = KeyOfText(*settings.HubKey);
  if (!hub) {
    problem = "the hub's key is no public key";
    return std::nullopt;
  }
  const std::optional<std::string> bytes = ReadBounded(*settings.File, MaxLeagueBytes, problem);
  if (!bytes) return std::nullopt;
  const std::optional<SignedParts> parts = SplitSigned(*bytes, problem);
  if (!parts) return std::nullopt;
  if (!Start(problem)) return std::nullopt;
  // The signature is checked before the body is parsed, so only content signed by the hub's key
  // gets that far.
  if (!SignatureHolds(*parts, *hub)) {
    problem = "not signed by the hub's key";
    return std::nullopt;
  }
  const std::optional<LeagueBody> body = ParseBody(parts->Body, problem);
  if (!body) return std::nullopt;
  // The hub's key can sign a board's packet as well, so a good signature alone does not make the
  // file a league.
  if (body->Kind != BodyKind::League) {
    problem = "not a league";
    return std::nullopt;
  }
  return ListSetOf(*body);
}
