/*
 * Settles which channel serves a port and under what name to report it. ChooseLine takes the first
 * source that is set and has Resolved replace a setting that only points at the drop file;
 * HandleSetting does that by turning the handle into a descriptor and settling telnet. A source
 * that is set but does not parse ends the search with its error.
 */
#include "line/call_line.h"

#include <sys/stat.h>

#include <cstdlib>

namespace {

bool IsSocket(int descriptor) {
  struct stat status {};
  return fstat(descriptor, &status) == 0 && S_ISSOCK(status.st_mode);
}

// The sysop's options, when given, come before the BBS's way.
ParsedChannelSetting HandleSetting(const DropFileLine& line, const ChannelSetting& options) {
  const std::optional<int> descriptor = ParseDescriptorNumber(line.Handle);
  if (!descriptor) return {std::nullopt, "bad handle '" + line.Handle + "'"};
  ChannelSetting setting = options;
  setting.Kind = ChannelKind::Descriptor;
  setting.Descriptor = *descriptor;
  setting.FromDropFile = false;
  // The options win over the BBS's coding. With no options and Telnet coding, a socket gets telnet
  // and a pipe does not; Plain coding gives telnet to neither.
  const bool plain = options.Plain || (!options.Telnet && line.Coding == SocketCoding::Plain);
  setting.Telnet = options.Telnet || (!plain && IsSocket(*descriptor));
  return {setting, ""};
}

ChosenLine Resolved(ChosenLine chosen, const std::optional<DropFileLine>& dropFileLine) {
  if (!chosen.Parsed.Setting || !chosen.Parsed.Setting->FromDropFile) return chosen;
  if (!dropFileLine) return {chosen.Source, {std::nullopt, "no drop file hands over a handle"}};
  return {chosen.Source, HandleSetting(*dropFileLine, *chosen.Parsed.Setting)};
}

}  // namespace

ChosenLine ChooseLine(std::uint16_t port, const LineSources& sources) {
  const std::optional<DropFileLine>& dropFileLine = sources.DropFile;
  if (sources.CommandLine) {
    return Resolved({"--line", ParseChannelSetting(sources.CommandLine->c_str())}, dropFileLine);
  }
  // Ports count from 0 and the names from 1: port 0 reads FOSSIL_COM1.
  const std::string name = "FOSSIL_COM" + std::to_string(port + 1);
  const char* const driverSetting = std::getenv(name.c_str());
  // An empty setting is the default, which the drop file's handle comes before.
  const bool driverSet = driverSetting != nullptr && *driverSetting != '\0';
  if (!driverSet && dropFileLine) return {dropFileLine->DropFile, HandleSetting(*dropFileLine, {})};
  return Resolved({name, ParseChannelSetting(driverSetting)}, dropFileLine);
}
