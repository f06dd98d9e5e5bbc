#pragma once

// The door's command line. With no arguments the door runs as the BBS starts
// it, on DORINFO1.DEF in the working directory; the options are for the
// sysop, and each of them is told by --help.

#include <string>

struct CommandLine {
  enum class Action { RunDoor, ShowHelp, ShowVersion, UsageError, Export };
  Action Chosen = Action::RunDoor;
  std::string Error;            // what was wrong, for a usage error
  std::string ExportDirectory;  // for --export
};

// getopt-style: short options may be grouped, "--" ends the options.
CommandLine ParseCommandLine(int argc, char** argv);

// The texts of --help and --version, each ending in a line end.
std::string HelpText();
std::string VersionText();
