/*
 * Builds the command line of diskbattle-cli, runs the sub-command it names and turns bad input
 * into one line and status 2. Each function in kCommands registers its sub-command on the app and
 * returns a Command that pairs it with the work to do. All of them are registered before the
 * arguments are parsed, and the work runs only after that, when the options hold their values. The
 * commands' own files use the small helpers here for arguments they have in common.
 */
#include "cli/app.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <sstream>
#include <string_view>
#include <vector>

#include "cli/command.h"
#include "positions/position_json.h"

namespace {

using AddCommand = Command (*)(CLI::App&);

// In the order the help lists them.
constexpr AddCommand kCommands[] = {addTrialCommand,    addShotCommand,      addSimulateCommand, addArenaCommand,
                                    addMergeCommand,    addLadderCommand,    addLevelsCommand,   addBenchCommand,
                                    addShotListCommand, addPlayShotsCommand,
#ifdef DISKBATTLE_NETWORK_PLAY
                                    addPlayCommand,     addServeCommand,     addVersusCommand
#endif
};

constexpr const char* kPositionHelp =
    "POSITION is a JSON file: {\"turn\": 0 or 1, \"shotlost\": [a, b], \"disks\": [...]}. \"shotlost\" (what each\n"
    "side lost in the last shot) is optional and 0 0 by default; \"disks\" holds exactly sixteen objects in disk\n"
    "order, disks 1-8 of side 0 and 9-16 of side 1, each {\"x\", \"y\", \"speed\", \"angle\", \"alive\"}: centre in\n"
    "pixels of the board picture (y downwards), speed in pixels per tick, angle in radians counter-clockwise on\n"
    "the screen, alive true while the disk is on the board. A number may be a JSON number or a string holding a\n"
    "decimal number; both are read at full long double precision, and every number printed is a string that\n"
    "reads back to the same long double. Other keys are ignored.";

std::string oneLine(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

}  // namespace

// CLI11 keeps a reference to `file` and fills it while parsing, so the string must outlive this
// call.
void addPositionArgument(CLI::App& command, std::string& file) {
  command.add_option("POSITION", file, "position file (see below)")->required();
  command.footer(kPositionHelp);
}

// Asks whether the option was given, not what it holds, so an explicit seed of 0 still counts as a
// seed. Only meaningful after the parse.
std::optional<std::uint64_t> seedOf(const CLI::Option* option, std::uint64_t seed) {
  return option->count() > 0 ? std::optional(seed) : std::nullopt;
}

int runCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  const std::string version = std::string("diskbattle-cli ") + DISKBATTLE_VERSION;
  // The version alone is answered at once: the command line's reader reports it
  // by an exception, whose first throw costs a linked-whole program milliseconds.
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    out << version << "\n";
    return 0;
  }
  CLI::App app{
      "Runs the game's own engine without a window: analyses positions, plays computer matches, "
      "measures the computer players. Touches no file but those named.",
      "diskbattle-cli"};
  app.require_subcommand(1);
  app.set_version_flag("--version", version);
  std::vector<Command> commands;
  std::string names;
  for (const AddCommand add : kCommands) {
    commands.push_back(add(app));
    names += (names.empty() ? "" : ", ") + commands.back().subcommand->get_name();
  }

  // Looked up before the parse so that the message can list the commands. A first argument
  // starting with '-' is left to the parser, as is an empty command line.
  const bool known = std::any_of(commands.begin(), commands.end(),
                                 [&](const Command& c) { return argc > 1 && c.subcommand->get_name() == argv[1]; });
  if (argc > 1 && argv[1][0] != '-' && !known) {
    err << "diskbattle-cli: unknown command \"" << argv[1] << "\"; the commands are " << names << "\n";
    return 2;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 reports a request for help as an exception too, with exit code 0; app.exit prints it.
    if (e.get_exit_code() == 0) return app.exit(e, out, err);
    err << "diskbattle-cli: " << oneLine(e.what()) << "\n";
    return 2;
  }

  // Everything is printed at the end, so that bad input leaves standard output empty.
  std::ostringstream result;
  try {
    for (const Command& c : commands) {
      // A command with `streams` set writes straight to `out`, so what it printed stays even if it
      // fails later.
      if (c.subcommand->parsed()) c.run(c.streams ? out : result, err);
    }
  } catch (const InputError& e) {
    err << "diskbattle-cli: " << oneLine(e.what()) << "\n";
    return 2;
  }
  out << result.str();
  out.flush();
  return 0;
}
