// diskbattle-cli play: the computer plays a networked match, as its host or its guest.
#include <CLI/CLI.hpp>
#include <memory>

#include "cli/command.h"
#include "cli/network_play.h"
#include "positions/position_json.h"

// Turns the command line into a NetworkPlay and hands it to one end of a networked match. Parsing
// writes the values straight into a shared struct and refuses what ranges and option relations can
// express. The returned action, run afterwards, checks the remaining combinations, then calls
// hostNetworkGame or joinNetworkGame.
Command addPlayCommand(CLI::App& app) {
  // The options keep references into this struct, so the action's copy of the pointer must hold it
  // alive after this function returns.
  const auto play = std::make_shared<NetworkPlay>();
  auto* command = app.add_subcommand(
      "play",
      "Plays a networked match with the computer. --host PORT hosts a game, the computer on side 0, and prints "
      "its join code alone on the first line; --join ws://HOST:PORT --code C joins one, the computer on side 1; "
      "--join ws://HOST:PORT --new creates one on a server, the computer on side 0, and prints its code so. "
      "Each prints, when a match ends, the match's two history lines and \"state hash H\", and leaves after "
      "--matches matches. The host's options rule the match.");
  auto* host =
      command->add_option("--host", play->port, "port to listen on for the guest")->check(CLI::Range(0, 65535));
  auto* join = command->add_option("--join", play->url, "the host's address, ws://HOST:PORT");
  host->excludes(join);
  auto* code = command->add_option("--code", play->code, "the game's join code, as it was shown")->needs(join);
  auto* create = command->add_flag("--new", play->create,
                                   "creates a new game on the server at --join, the computer on side 0 with this "
                                   "end's options, and prints its join code alone on the first line");
  create->needs(join)->excludes(code);
  command->add_option("--level", play->level, "this side's computer level, -4..5")
      ->required()
      ->check(CLI::Range(-4, 5));
  auto* rnd = command->add_option("--rnd", play->rndfactor, "the host's random factor, 0..8")->check(CLI::Range(0, 8));
  auto* rndCompOnly = command->add_flag("--rnd-comp-only", play->rndcomponly, "the host bends only a computer's shots");
  // Left out, the optional stays empty and the end randomizes its generator; --seed 0 is still a
  // seed.
  auto* seed = command->add_option("--seed", play->seed,
                                   "seed of the host's game generator, or of the guest computer's own numbers");
  command->add_option("--name", play->name, "this side's player's name")->default_val("Comp");
  command->add_option("--matches", play->matches, "matches to play before leaving")->check(CLI::Range(1, 1000000));
  command->add_option("--bind", play->bind, "the host's address to listen on (all by default)")->needs(host);
  command
      ->add_option("--tick-ms", play->tickMs, "milliseconds a tick (5 is the game's pace); 0 plays each shot at once")
      ->check(CLI::Range(0, 1000));
  command->add_flag("--latency", play->latency,
                    "prints \"latency release MOVE NS\" and \"latency moved MOVE NS\" (a monotonic clock) on standard "
                    "error for each shot released and each shot of the other side first moved here");
  (void)seed;
  return {command,
          [play, host, join, rnd, rndCompOnly](std::ostream& out, std::ostream& progress) {
            // These two matter only where this end sets the match's options. The test counts uses,
            // not values, so --rnd 0 with --join and --code is refused too, though 0 is the
            // default.
            if ((rnd->count() > 0 || rndCompOnly->count() > 0) && host->count() == 0 && !play->create)
              throw InputError("--rnd and --rnd-comp-only are the options of --host or --new");
            // The role follows from the option's presence, not from the port: --host 0 passes the
            // range check and equals the default, yet still hosts.
            if (host->count() > 0) {
              hostNetworkGame(*play, out, progress);
            } else if (join->count() > 0) {
              // The parser ties --code and --new to --join and keeps them apart, but does not
              // demand one of them; an empty --code also ends here.
              if (play->code.empty() && !play->create) throw InputError("--join needs --code or --new");
              joinNetworkGame(*play, out, progress);
            } else {
              throw InputError("play needs --host PORT or --join ws://HOST:PORT");
            }
          },
          true};
}
