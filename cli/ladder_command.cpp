// diskbattle-cli ladder: the Elo of every level from the arena's outputs.
#include <CLI/CLI.hpp>
#include <map>
#include <memory>
#include <vector>

#include "cli/arena_json.h"
#include "cli/command.h"
#include "cli/ladder.h"

Command addLadderCommand(CLI::App& app) {
  struct Arguments {
    std::vector<std::string> files;
    bool json = false;
  };
  // Shared with the lambda below, because parsing fills the fields only after this function has
  // returned.
  const auto args = std::make_shared<Arguments>();
  auto* ladder = app.add_subcommand(
      "ladder",
      "Fits the Elo of every level, level 0 at 0, by maximum likelihood over all the matches in the arena's "
      "JSON outputs (whole runs or shards; runs of one random factor are pooled, each random factor gets a "
      "ladder of its own), with 95 % intervals from the observed information. Counts finished matches only, "
      "plus one drawn match for every pair, which keeps a level that won or lost everything finite. A pair "
      "that replays its games (random factor 0, levels choosing by the position alone) counts each distinct "
      "game once.");
  ladder->add_option("FILES", args->files, "the arena's JSON outputs")->required();
  ladder->add_flag("--json", args->json, "print JSON instead of text");
  return {ladder, [args](std::ostream& out, std::ostream&) {
            // fitLadder refuses runs of mixed random factors, so they are grouped first. Files
            // with factors 2, 0 and 2 give two ladders, factor 0 first because the map is sorted,
            // and the second pools two runs. A group exists only once a run is added, so fitLadder
            // always finds a first run.
            std::map<int, std::vector<ArenaRun>> byRnd;
            for (const std::string& file : args->files) {
              const ArenaRun run = readArenaFile(file);
              byRnd[run.rnd].push_back(run);
            }
            Json ladders = Json::array();
            for (const auto& [factor, runs] : byRnd) {
              const Ladder fitted = fitLadder(runs);
              if (args->json) {
                // JSON is collected and written after the last fit, as an array even for one
                // ladder. Text goes out ladder by ladder, so a later fit that throws leaves the
                // earlier ones printed.
                ladders.push_back(ladderJson(fitted));
              } else {
                if (factor != byRnd.begin()->first) out << "\n";
                printLadder(out, fitted);
              }
            }
            if (args->json) out << ladders.dump() << "\n";
          }};
}
