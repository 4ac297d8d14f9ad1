// diskbattle-cli bench: the computer players timed, with their signatures.
#include <CLI/CLI.hpp>
#include <memory>

#include "cli/bench.h"
#include "cli/command.h"

// Registers the subcommand and returns the closure that runs it; nothing is timed until that
// closure is called, after parsing.
Command addBenchCommand(CLI::App& app) {
  auto* bench = app.add_subcommand(
      "bench",
      "Runs the computer players of levels -4..4 on a fixed set of positions and prints the time per level and a "
      "signature: the trials run and a checksum of the chosen shots, which changes only when the players' "
      "behaviour does. Levels that draw random numbers start each turn from a fixed seed. Then times every turn "
      "of level 5 on the same positions at random factors 0, 2 and 8, with a signature of its own, and the turns "
      "of the pupils, levels 6 and up, there. Then times whole turns of levels 4 and -4 on every position with the "
      "fast trials and "
      "with the literal reference trials, "
      "side by side, and prints the ratios.");
  // Shared because parsing writes the number after this function has returned; the closure's copy
  // of the pointer keeps it alive until the run.
  const auto rounds = std::make_shared<int>(3);
  bench->add_option("--rounds", *rounds, "rounds of the fast/literal timing, of which the median counts; 0 skips it")
      ->check(CLI::Range(0, 100));
  return {bench, [rounds](std::ostream& out, std::ostream&) {
            // Each bench finishes before its printer starts, except the pupils', which prints a
            // line per level. The progress stream goes unused.
            printBench(out, runBench(benchLevels()));
            printMasterBench(out, runMasterBench());
            printPupilBench(out);
            // The count is passed twice: once to run the rounds, once for the heading.
            if (*rounds > 0) printTurnRatios(out, runTurnRatios(*rounds), *rounds);
          }};
}
