// diskbattle-cli simulate: a shot played to rest by the game's rules.
#include <CLI/CLI.hpp>
#include <memory>
#include <vector>

#include "cli/analyses.h"
#include "cli/command.h"
#include "positions/position_json.h"

// Registers the simulate subcommand and returns it with its action. The action reads the position,
// turns the three numbers of --shot into an optional request, has the simulation play it to rest
// and prints the result as one JSON line. Without --shot the request stays empty and the position
// is run on as it stands.
Command addSimulateCommand(CLI::App& app) {
  struct Arguments {
    std::string positionFile;
    std::vector<int> shot;
    int rnd = 0;
    std::uint64_t seed = 0;
  };
  const auto args = std::make_shared<Arguments>();
  auto* simulate = app.add_subcommand(
      "simulate",
      "Fires a shot through the game's shot operation (or none) and runs the game's tick until every disk rests. "
      "Prints {\"lost\": [a, b], \"ticks\": T, \"turn\": t, \"shotlost\": [a, b], \"disks\": [...]}: the disks each "
      "side lost, the ticks the disks moved for, and the resting position with the turn passed, itself a position.");
  addPositionArgument(*simulate, args->positionFile);
  // All three values or none: an absent option leaves the vector empty, which the action takes as
  // no shot.
  simulate->add_option("--shot", args->shot, "disk 1..16 and release point X Y")->expected(3);
  simulate->add_option("--rnd", args->rnd, "random factor 0..8 bending the shot, as in the options")
      ->check(CLI::Range(0, 8));
  auto* seed = simulate->add_option("--seed", args->seed, "seed of the random deviation");
  return {simulate, [args, seed](std::ostream& out, std::ostream&) {
            const Position position = readPositionFile(args->positionFile);
            std::optional<ShotRequest> request;
            if (!args->shot.empty()) {
              // Checked here because a range on the option would bind X and Y as well as the disk.
              if (args->shot[0] < 1 || args->shot[0] > 16) {
                throw InputError("--shot: disk " + std::to_string(args->shot[0]) + " is out of range 1..16");
              }
              request = ShotRequest{args->shot[0], args->shot[1], args->shot[2]};
            }
            // The leading :: is needed, as the local variable simulate hides the function of that
            // name.
            const Simulation s = ::simulate(position, request, args->rnd, seedOf(seed, args->seed));
            out << Json{{"lost", {s.lost[0], s.lost[1]}},
                        {"ticks", s.ticks},
                        {"turn", s.rest.turn},
                        {"shotlost", {s.rest.shotlost[0], s.rest.shotlost[1]}},
                        {"disks", disksToJson(s.rest)}}
                       .dump()
                << "\n";
          }};
}
