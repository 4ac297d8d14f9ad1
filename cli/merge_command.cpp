// diskbattle-cli merge: the shards of one arena run joined into the whole run.
#include <CLI/CLI.hpp>
#include <memory>
#include <vector>

#include "cli/arena.h"
#include "cli/arena_json.h"
#include "cli/command.h"

// Registers the subcommand and pairs it with an action that reads every named file into an
// ArenaRun, merges the runs and writes the result as a single line of JSON.
Command addMergeCommand(CLI::App& app) {
  const auto files = std::make_shared<std::vector<std::string>>();
  auto* merge = app.add_subcommand(
      "merge", "Joins the JSON outputs of all the shards of one arena run into the JSON the whole run prints.");
  merge->add_option("FILES", *files, "the arena's JSON output of every shard, once each")->required();
  return {merge, [files](std::ostream& out, std::ostream&) {
            std::vector<ArenaRun> shards;
            for (const std::string& file : *files) shards.push_back(readArenaFile(file));
            // The names go along in the order of the runs: shards[i] was read from files[i].
            out << arenaJson(mergeShards(shards, *files)).dump() << "\n";
          }};
}
