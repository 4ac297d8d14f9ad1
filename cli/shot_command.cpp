// diskbattle-cli shot: the shot a computer level fires.
#include <CLI/CLI.hpp>
#include <memory>

#include "cli/analyses.h"
#include "cli/command.h"
#include "positions/position_json.h"

Command addShotCommand(CLI::App& app) {
  struct Arguments {
    std::string positionFile;
    int level = 0;
    std::uint64_t seed = 0;
    ShotRules rules;
  };
  // The options below keep references into this struct, and parsing fills it only after this
  // function has returned. The callback's copy of the shared pointer keeps it alive until then.
  const auto args = std::make_shared<Arguments>();
  auto* shot = app.add_subcommand("shot",
                                  "Prints the disk and the release point that a computer of LEVEL fires for "
                                  "the side to move, before the shot's random deviation, and the trials it "
                                  "ran: {\"disk\": N, \"x\": X, \"y\": Y, \"trials\": T}.");
  addPositionArgument(*shot, args->positionFile);
  shot->add_option("--level", args->level, "computer level (`levels` lists them by strength)")
      ->required()
      ->check(CLI::Range(kLowestLevel, kHighestLevel));
  auto* seed = shot->add_option("--seed", args->seed, "seed of the random numbers the levels -3 and 0..3 draw");
  shot->add_option("--rnd", args->rules.rndfactor,
                   "random factor 0..8 of the game, which level 5 plays for (other levels ignore it)")
      ->check(CLI::Range(0, 8));
  shot->add_flag("--rnd-comp-only", args->rules.rndcomponly,
                 "only a computer's shots are bent, as the option \"Random for comp only\"; level 5 plays the side to "
                 "move as a computer and the other side as a person");
  return {shot, [args, seed](std::ostream& out, std::ostream&) {
            const Position position = readPositionFile(args->positionFile);
            ShotChoice c;
            try {
              // The side not to move is marked as a person's: with turn 0 this clears comp[1]. It
              // has to wait until the position is read, since only that tells whose turn it is.
              args->rules.comp[1 - position.turn] = false;
              c = computerShot(position, args->level, seedOf(seed, args->seed), args->rules);
            } catch (const InputError& e) {
              // An InputError raised while the shot is chosen gets the file's name in front, so
              // the user sees which position it concerns. The reading above stands outside the
              // try, so its errors go out unchanged.
              throw InputError(args->positionFile + ": " + e.what());
            }
            out << Json{{"disk", c.disk}, {"x", c.x}, {"y", c.y}, {"trials", c.trials}}.dump() << "\n";
          }};
}
