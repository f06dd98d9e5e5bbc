#include "app/command_line.h"

#include <getopt.h>

namespace {

constexpr const char* ShortOptions = "+:hV";
constexpr int ExportOption = 0x100;  // long only
constexpr option LongOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"export", required_argument, nullptr, ExportOption},
    {nullptr, 0, nullptr, 0},
};

CommandLine UsageError(std::string error) { return {CommandLine::Action::UsageError, std::move(error), {}}; }

std::string Unrecognised(char** argv, int index) {
  const std::string given = argv[index - 1];
  if (optopt != 0) return std::string("invalid option -- '") + static_cast<char>(optopt) + "'";
  return "unrecognized option '" + given + "'";
}

}  // namespace

CommandLine ParseCommandLine(int argc, char** argv) {
  CommandLine line;
  optind = 1;
  opterr = 0;
  int option = 0;
  while ((option = getopt_long(argc, argv, ShortOptions, LongOptions, nullptr)) != -1) {
    switch (option) {
      case 'h': line.Chosen = CommandLine::Action::ShowHelp; break;
      case 'V':
        if (line.Chosen != CommandLine::Action::ShowHelp) line.Chosen = CommandLine::Action::ShowVersion;
        break;
      case ExportOption:
        line.ExportDirectory = optarg;
        if (line.Chosen == CommandLine::Action::RunDoor) line.Chosen = CommandLine::Action::Export;
        break;
      case ':': return UsageError(std::string("option '") + argv[optind - 1] + "' requires an argument");
      default: return UsageError(Unrecognised(argv, optind));
    }
  }
  if (optind < argc) return UsageError(std::string("unexpected argument '") + argv[optind] + "'");
  return line;
}

std::string HelpText() {
  return "Usage: valdrek [OPTION]...\n"
         "A door for Telegard bulletin-board systems: ranks the users of USER.LST in\n"
         "nine ways and shows the caller the eighteen lists as bulletins.\n"
         "\n"
         "With no arguments the door runs for one caller as the BBS starts it, in the\n"
         "node's directory, on the drop file DORINFO1.DEF found there.\n"
         "\n"
         "  -h, --help        show this help and exit\n"
         "  -V, --version     show the version and exit\n"
         "      --export DIR  with no caller and no drop file: rank the user file named\n"
         "                    in Valdrek.cfg once and write the lists into DIR, as\n"
         "                    bulletin files (rank01.ans, rank01.asc ... rank18.asc),\n"
         "                    index.html and lists.json\n";
}

std::string VersionText() { return "valdrek " VALDREK_VERSION "\n"; }
