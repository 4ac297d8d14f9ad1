// diskbattle-cli play-shots: the shots of a shot list, each played to rest.
#include <CLI/CLI.hpp>
#include <fstream>
#include <memory>

#include "cli/command.h"
#include "cli/shot_list.h"
#include "positions/position_json.h"

// Registers the subcommand, whose action takes the listed shots in order, simulates each and
// writes its outcome before going on to the next.
Command addPlayShotsCommand(CLI::App& app) {
  const auto file = std::make_shared<std::string>();
  auto* play = app.add_subcommand(
      "play-shots",
      "Plays each shot of a shot-list file to rest by the game's rules and prints, a line each, the disks each "
      "side lost and every disk's place, exactly.");
  play->add_option("SHOTS", *file, "a file written by shot-list")->required();
  return {play, [file](std::ostream& out, std::ostream&) {
            std::ifstream in(*file);
            // Otherwise a file that did not open would reach readShotList like one without lines.
            if (!in) throw InputError(*file + ": cannot be read");
            for (const ListedShot& shot : readShotList(in, *file)) {
              // Each shot starts from its own listed position, not from where the previous one
              // left the disks.
              writeRestingPlace(out, shot, simulate(shot.position, shot.shot, 0, std::nullopt));
            }
          }};
}
