// diskbattle-cli arena: computer levels playing whole matches against each other.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "cli/arena.h"
#include "cli/arena_json.h"
#include "cli/arena_text.h"
#include "cli/command.h"

namespace {

std::uint64_t clockSeed() {
  return static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

}  // namespace

Command addArenaCommand(CLI::App& app) {
  // The options are bound to these fields and the returned function reads them after this one has
  // returned, so it shares ownership of them.
  struct Arguments {
    std::vector<int> levels;
    int matches = 0, rnd = 0;
    std::uint64_t seed = 0;
    bool json = false;
    // hardware_concurrency may give 0 when the number of cores is unknown; the maximum makes that
    // one job.
    int jobs = static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
    std::string shard;
  };
  const auto args = std::make_shared<Arguments>();
  auto* arena = app.add_subcommand(
      "arena",
      "Plays whole matches between computer levels by the game's rules, sides swapped every match, with a "
      "progress bar on standard error. Prints the matches, battles and shots each level won and fired, the win "
      "rate with its 95 % Wilson interval and the Elo difference with its 95 % error; more than two levels play "
      "a round robin and print a table. The same seed gives the same games.");
  // "--levels 1,4,5" is split at the commas into three values, and the range is checked for each.
  arena->add_option("--levels", args->levels, "levels, comma separated (`levels` lists them by strength)")
      ->required()
      ->delimiter(',')
      ->check(CLI::Range(kLowestLevel, kHighestLevel));
  arena->add_option("--matches", args->matches, "matches per pair of levels")
      ->required()
      ->check(CLI::Range(1, 1000000));
  arena->add_option("--rnd", args->rnd, "random factor 0..8 bending every shot, as in the options")
      ->check(CLI::Range(0, 8));
  // The option itself is kept, because only its count tells a seed given from the default 0.
  auto* seed = arena->add_option("--seed", args->seed, "seed of the whole run; printed when chosen from the clock");
  arena->add_flag("--json", args->json, "print JSON instead of text");
  arena->add_option("--jobs", args->jobs, "matches played at the same time; by default one for every core")
      ->check(CLI::Range(1, 1024));
  auto* shard = arena->add_option("--shard", args->shard,
                                  "K/N: play only the K-th of N disjoint parts of the run; join them with merge");
  arena->footer(
      "Levels 1..4 run up to 4,320 trials a turn; levels -4, -2, -1 and 4 play the same games again unless "
      "--rnd is above 0. A match whose battles come round again unchanged never ends and is counted "
      "as unfinished, as is a match still going after 200 battles. Every match's random numbers depend "
      "on the seed and the match alone, so any --jobs prints the same.");
  return {arena, [args, seed, shard](std::ostream& out, std::ostream& progress) {
            const std::vector<int>& levels = args->levels;
            // With one level there is no pair to play, and the run would have no matches.
            if (levels.size() < 2) {
              throw InputError("--levels: at least two levels, found " + std::to_string(levels.size()));
            }
            // A set drops repeats: 4,4,5 leaves two of three levels, and the sizes differ. A
            // repeated level would be paired with itself.
            if (std::set<int>(levels.begin(), levels.end()).size() != levels.size()) {
              throw InputError("--levels: a level is named twice");
            }
            // Without --shard the part is 1/1, which takes every match.
            const Shard part = shard->count() > 0 ? parseShard(args->shard) : Shard{};
            ProgressBar bar(progress);
            // A seed from the clock is stored in the run like a given one, so it can be printed
            // and the run repeated. playArena calls the listener under a lock, so the bar is never
            // drawn by two threads at once, whatever the jobs.
            const ArenaRun run = playArena(
                levels, args->matches, args->rnd, seedOf(seed, args->seed).value_or(clockSeed()),
                [&](const ArenaProgress& p) { bar.show(p); }, args->jobs, part);
            // Ends the bar before the results are written. It has a stream of its own, so JSON on
            // `out` stays free of it.
            bar.finish();
            if (args->json) {
              out << arenaJson(run).dump() << "\n";
            } else {
              printArena(out, run);
            }
          }};
}
