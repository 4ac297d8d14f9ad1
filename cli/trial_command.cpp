// diskbattle-cli trial: the trial score of one shot.
#include <CLI/CLI.hpp>
#include <memory>

#include "cli/analyses.h"
#include "cli/command.h"
#include "positions/position_json.h"

// Registers the trial subcommand and returns it with an action that reads the position, scores the
// one shot and prints the integer. The shared Arguments outlive this function because the action
// holds them.
Command addTrialCommand(CLI::App& app) {
  struct Arguments {
    std::string positionFile;
    int disk = 0, x = 0, y = 0;
  };
  const auto args = std::make_shared<Arguments>();
  auto* trial = app.add_subcommand("trial",
                                   "Prints the trial score of shooting DISK from release point (X, Y): "
                                   "the opponent's disks lost minus the side to move's, as one integer.");
  addPositionArgument(*trial, args->positionFile);
  // The range is checked while parsing, so a bad disk number is refused before the position file
  // is opened.
  trial->add_option("DISK", args->disk, "disk to shoot, 1..16")->required()->check(CLI::Range(1, 16));
  trial->add_option("X", args->x, "release point, whole pixels")->required();
  trial->add_option("Y", args->y, "release point, whole pixels")->required();
  return {trial, [args](std::ostream& out, std::ostream&) {
            out << trialScoreAt(readPositionFile(args->positionFile), args->disk, args->x, args->y) << "\n";
          }};
}
