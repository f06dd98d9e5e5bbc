/*
 * Moves the process into a temporary directory, turns the door's exit into an exception that
 * RunUntilEnd catches, and aborts with a message on standard error when a check fails.
 * PrepareFuzzProcess has to come first, because WriteInputFile opens relative names and so writes
 * wherever the process then stands. ExitProc and RunTime are shared with the door: ThrowEnd builds
 * the outcome from RunTime, and RunUntilEnd resets both before the next input runs in the same
 * process.
 */
#include "tests/fuzz/harness.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/runtime.h"
#include "screen/video.h"
#include "tests/support/fake_clock.h"

namespace {

FakeClock fixedClock({2026, 12, 22}, {13, 45, 7, 0});
// Set only after the directory was made and entered; empty means there is nothing to remove.
std::string workingDirectory;

// The door's exit procedure while a target runs: the end becomes an
// exception, so that the target gets it back with everything unwound.
void ThrowEnd() { throw ProgramEnd{RunTime.ExitCode, RunTime.ErrorAddress.has_value()}; }

// Runs through atexit, which an abort skips, so the directory stays behind after a finding. The
// error code keeps a failed removal from throwing during exit.
void RemoveWorkingDirectory() {
  std::error_code ignored;
  if (!workingDirectory.empty()) std::filesystem::remove_all(workingDirectory, ignored);
}

void SilenceConsole() {
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0) Finding("cannot open /dev/null");
  // Only standard output is replaced; findings still reach standard error.
  dup2(null, STDOUT_FILENO);
  close(null);
}

std::string Absolute(const std::filesystem::path& path) {
  return path.empty() || path.is_absolute() ? path.string() : (std::filesystem::current_path() / path).string();
}

// Arguments whose paths still mean the same after the change of directory.
void AnchorArguments(int* argc, char*** argv) {
  // Static, because argv points into these strings long after the function has returned.
  static std::vector<std::string> anchored;
  static std::vector<char*> pointers;
  bool artifactPrefix = false;
  for (int index = 0; index < *argc; ++index) {
    const std::string argument = (*argv)[index];
    std::string anchoredArgument = argument;
    if (index > 0 && !argument.starts_with("-")) anchoredArgument = Absolute(argument);
    for (const std::string_view flag : {"-artifact_prefix=", "-exact_artifact_path=", "-dict="}) {
      if (!argument.starts_with(flag)) continue;
      // Started in /work, -dict=a.dict becomes -dict=/work/a.dict. An empty path stays empty.
      anchoredArgument = std::string(flag) + Absolute(argument.substr(flag.size()));
      if (flag == "-artifact_prefix=") artifactPrefix = true;
    }
    anchored.push_back(anchoredArgument);
  }
  // The slash is needed because libFuzzer puts the prefix straight before the file name.
  if (!artifactPrefix) anchored.push_back("-artifact_prefix=" + std::filesystem::current_path().string() + "/");
  // Pointers are taken only after the last push_back, since a growing vector moves its strings.
  for (std::string& argument : anchored) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  *argc = static_cast<int>(anchored.size());
  *argv = pointers.data();
}

std::string Describe(const std::optional<ProgramEnd>& outcome) {
  if (!outcome) return "no end";
  return (outcome->Fault ? "fault " : "reason ") + std::to_string(outcome->ExitCode);
}

}  // namespace

void PrepareFuzzProcess(int* argc, char*** argv) {
  // Must precede chdir: relative paths are resolved against the current directory.
  AnchorArguments(argc, argv);
  std::string pattern = (std::filesystem::temp_directory_path() / "valdrek-fuzz-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) Finding("no working directory");
  workingDirectory = pattern;
  std::atexit(RemoveWorkingDirectory);
  SilenceConsole();
  signal(SIGPIPE, SIG_IGN);
  UseClock(fixedClock);
  DetectVideo();
}

std::optional<ProgramEnd> RunUntilEnd(void (*body)()) {
  ExitProc = ThrowEnd;
  std::optional<ProgramEnd> outcome;
  try {
    body();
  } catch (const ProgramEnd& end) {
    outcome = end;
  }
  ExitProc = nullptr;
  // Otherwise this run's exit code and error address would still be there in the next one.
  RunTime = RunTimeState{};
  return outcome;
}

void Finding(std::string_view what) {
  std::fprintf(stderr, "\nFINDING: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

void Expect(bool holds, std::string_view what) {
  if (!holds) Finding(what);
}

void ExpectOutcome(const std::optional<ProgramEnd>& outcome, const std::optional<ProgramEnd>& expected) {
  // Code and kind must both match: reason 100 is not fault 100, and no end equals only no end.
  if (outcome != expected) Finding("ended with " + Describe(outcome) + ", expected " + Describe(expected));
}

int NextFreeDescriptor() {
  // open gives the lowest free number: if 5 was free before and a run leaves 5 open, the next
  // probe gives 6.
  const int probe = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (probe >= 0) close(probe);
  return probe;
}

void WriteInputFile(std::string_view name, const std::uint8_t* data, std::size_t size) {
  const std::string path(name);
  const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (descriptor < 0) Finding("cannot write the input file");
  std::size_t written = 0;
  // write may take fewer bytes than asked, so it goes on from where it stopped; size 0 leaves an
  // empty file.
  while (written < size) {
    const ssize_t count = write(descriptor, data + written, size - written);
    if (count <= 0) Finding("cannot write the input file");
    written += static_cast<std::size_t>(count);
  }
  close(descriptor);
}
