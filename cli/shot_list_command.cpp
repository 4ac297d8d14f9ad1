// diskbattle-cli shot-list: single shots from positions at rest, listed once
// and played by any build (play-shots), so that two builds' physics can be compared.
#include <CLI/CLI.hpp>
#include <memory>

#include "cli/command.h"
#include "cli/shot_list.h"
#include "positions/position_json.h"

Command addShotListCommand(CLI::App& app) {
  struct Arguments {
    int matches = 10;
    std::uint64_t seed = 1;
  };
  const auto args = std::make_shared<Arguments>();
  auto* list = app.add_subcommand(
      "shot-list",
      "Prints single shots from positions at rest, one a line with every real exact: shots in eight directions "
      "at two strengths for each disk of the side to move in the shared positions, then every shot fired in "
      "seeded computer matches at random factor 0. play-shots plays them.");
  list->add_option("--matches", args->matches, "seeded matches whose shots are listed")->check(CLI::Range(0, 1000));
  list->add_option("--seed", args->seed, "seed of the matches");
  return {list,
          [args](std::ostream& out, std::ostream&) { writeShotList(out, makeShotList(args->matches, args->seed)); }};
}
