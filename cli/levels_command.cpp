// diskbattle-cli levels: the computer's levels strongest first, as the measured
// ladder orders them at a random factor.
#include <CLI/CLI.hpp>
#include <memory>

#include "cli/command.h"
#include "engine/engine.h"

Command addLevelsCommand(CLI::App& app) {
  const auto rnd = std::make_shared<int>(0);
  auto* levels = app.add_subcommand(
      "levels",
      "Lists the computer's levels strongest first, each with its place and its name, as the measured "
      "ladder orders them at the random factor (measured at 0, 2, 4 and 8; others take the nearest).");
  levels->add_option("--rnd", *rnd, "random factor 0..8")->check(CLI::Range(0, 8));
  return {levels, [rnd](std::ostream& out, std::ostream&) {
            int place = 0;
            for (const int level : levelsByStrength(*rnd)) {
              out << ++place << ". level " << level << " " << levelName(level) << "\n";
            }
          }};
}
