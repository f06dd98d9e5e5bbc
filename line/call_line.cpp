/*
 * Picks the channel setting for a port from three sources kept in order of precedence, and parses
 * the winner only. The command line and drop file values are process-wide state that must be set
 * before ChooseLine runs; a winner that fails to parse is returned with its error, not replaced by
 * the next source.
 */
#include "line/call_line.h"

#include <sys/stat.h>

#include <cstdlib>

namespace {

std::optional<std::string> commandLineLine;

struct DropFileLine {
  std::string DropFile;
  std::string Handle;
};
std::optional<DropFileLine> dropFileLine;

bool IsSocket(int descriptor) {
  struct stat status {};
  return fstat(descriptor, &status) == 0 && S_ISSOCK(status.st_mode);
}

ParsedChannelSetting HandleSetting(const std::string& handle) {
  const std::optional<int> descriptor = ParseDescriptorNumber(handle);
  if (!descriptor) return {std::nullopt, "bad handle '" + handle + "'"};
  ChannelSetting setting;
  setting.Kind = ChannelKind::Descriptor;
  setting.Descriptor = *descriptor;
  setting.Telnet = IsSocket(*descriptor);
  return {setting, ""};
}

}  // namespace

void SetCommandLineLine(std::optional<std::string> setting) { commandLineLine = std::move(setting); }

void SetDropFileLine(std::string dropFile, std::string handle) {
  dropFileLine = DropFileLine{std::move(dropFile), std::move(handle)};
}

void ClearDropFileLine() { dropFileLine.reset(); }

ChosenLine ChooseLine(std::uint16_t port) {
  if (commandLineLine) return {"--line", ParseChannelSetting(commandLineLine->c_str())};
  // Ports count from 0, the variables from 1: port 0 reads FOSSIL_COM1.
  const std::string name = "FOSSIL_COM" + std::to_string(port + 1);
  const char* const driverSetting = std::getenv(name.c_str());
  // An empty setting is the default, which the drop file's handle comes before.
  const bool driverSet = driverSetting != nullptr && *driverSetting != '\0';
  if (!driverSet && dropFileLine) return {dropFileLine->DropFile, HandleSetting(dropFileLine->Handle)};
  // Also reached with the variable unset and no drop file, where null parses as standard input and
  // output.
  return {name, ParseChannelSetting(driverSetting)};
}
