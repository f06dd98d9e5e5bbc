#include <sysexits.h>

#include <cstdio>

#include "app/command_line.h"
#include "app/export.h"
#include "app/league_runs.h"
#include "app/program_driver.h"
#include "platform/runtime.h"

namespace {

// sysexits.h's, for the call and the export alike: 2 is DOS's "file not
// found", a fault's number, which a BBS may map.
constexpr int UsageErrorCode = EX_USAGE;

int Print(std::FILE* stream, const std::string& text) {
  std::fputs(text.c_str(), stream);
  return std::fflush(stream) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Up before the node's settings are read, so that a stop signal then ends
  // the run as it would a moment later.
  InstallRunTimeSignals();
  const CommandLine line = ParseCommandLine(argc, argv, ReadNodeSettings());
  switch (line.Chosen) {
    case CommandLine::Action::ShowHelp: return Print(stdout, HelpText());
    case CommandLine::Action::ShowVersion: return Print(stdout, VersionText());
    case CommandLine::Action::UsageError:
      Print(stderr, "valdrek: " + line.Error + "\nTry 'valdrek --help' for more information.\n");
      return UsageErrorCode;
    case CommandLine::Action::Export: {
      const RunSettings settings = RunSettingsOf(line);
      const std::optional<std::string>& packet = settings.League.Packet;
      if (!packet) return RunExport(line.ExportDirectory, settings);
      return RunExport(line.ExportDirectory, settings,
                       [&packet](const ListSet& own) { return WriteLeaguePacket(own, *packet); });
    }
    case CommandLine::Action::Snapshot: return RunSnapshot(RunSettingsOf(line));
    case CommandLine::Action::LeagueKey: return RunLeagueKey();
    case CommandLine::Action::LeaguePacket: {
      const RunSettings settings = RunSettingsOf(line);
      const std::string& packet = *settings.League.Packet;
      return RunRanked(settings, [&packet](const ListSet& own) { return WriteLeaguePacket(own, packet); });
    }
    case CommandLine::Action::LeagueMerge:
      return RunLeagueMerge(line.LeagueInbox, line.LeagueMembers, line.ExportDirectory, line.Node);
    case CommandLine::Action::Standing: return RunStanding(line.StandingOf, RunSettingsOf(line));
    case CommandLine::Action::RunDoor: RunDoor(RunSettingsOf(line), DropFileOf(line), line.Line);
  }
}
