// diskbattle-cli play: the computer plays a networked match, as its host or its guest.
#include <CLI/CLI.hpp>
#include <memory>

#include "cli/command.h"
#include "cli/network_play.h"
#include "positions/position_json.h"

// Binds each option straight to a field of one NetworkPlay, so parsing fills the settings and the
// returned callback only checks what the parser cannot and picks the end to run. It captures the
// option pointers because count() tells an option that was given from a field still at its
// default.
Command addPlayCommand(CLI::App& app) {
  // Shared, because the parser writes into these fields and the callback reads them after this
  // function has returned; a local struct would leave both with dangling references.
  const auto play = std::make_shared<NetworkPlay>();
  auto* command = app.add_subcommand(
      "play",
      "Plays a networked match with the computer. --host PORT hosts a game, the computer on side 0, and prints "
      "its join code alone on the first line; --join ADDRESS --code C (or --join LINK) joins one, the computer on "
      "side 1; --join ADDRESS --new creates one on a server, the computer on side 0, and prints its code so, after "
      "its join link and watch link when the server serves the page; --watch LINK follows a game, seated nowhere. "
      "ADDRESS is HOST:PORT, ws://HOST:PORT or the page's http://HOST:PORT/ (wss:// and https:// under TLS, the "
      "certificate "
      "checked against the system's authorities or SSL_CERT_FILE). "
      "Each prints, when a match ends, the match's two history lines and \"state hash H\", and leaves after "
      "--matches matches. The host's options rule the match.");
  // Port 0 passes the range check, so the callback decides on hosting by the option's count and
  // not by the port's value.
  auto* host =
      command->add_option("--host", play->port, "port to listen on for the guest")->check(CLI::Range(0, 65535));
  auto* join =
      command->add_option("--join", play->url,
                          "the host's address, HOST:PORT or ws://HOST:PORT, the page's http://HOST:PORT/, or a game's "
                          "join link (http://HOST:PORT/#join=CODE)");
  // The three ways to play shut each other out. --join and --watch also write the same url field,
  // so accepting both would let one overwrite the other.
  host->excludes(join);
  auto* watch = command->add_option("--watch", play->url,
                                    "a game's watch link (http://HOST:PORT/#watch=CODE): prints its records as they "
                                    "end, and who plays, and never shoots");
  watch->excludes(host)->excludes(join);
  auto* code = command->add_option("--code", play->code, "the game's join code, as it was shown")->needs(join);
  auto* create = command->add_flag("--new", play->create,
                                   "creates a new game on the server at --join, the computer on side 0 with this "
                                   "end's options, and prints its join code alone on the first line");
  // A new game gets its code when it is created, so a code given beside --new would have no
  // meaning.
  create->needs(join)->excludes(code);
  auto* level =
      command->add_option("--level", play->level, "this side's computer level (`levels` lists them by strength)")
          ->check(CLI::Range(kLowestLevel, kHighestLevel));
  auto* rnd = command->add_option("--rnd", play->rndfactor, "the host's random factor, 0..8")->check(CLI::Range(0, 8));
  auto* rndCompOnly = command->add_flag("--rnd-comp-only", play->rndcomponly, "the host bends only a computer's shots");
  // The field is optional and stays empty unless the option is given, which keeps a seed of 0
  // distinct from no seed.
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
          [play, host, join, watch, level, rnd, rndCompOnly](std::ostream& out, std::ostream& progress) {
            // Not marked as required on the option itself, since a watcher has no computer to set
            // a level for.
            if (level->count() == 0 && watch->count() == 0) throw InputError("--level is required to play");
            if ((join->count() > 0 || watch->count() > 0) && play->url.empty())
              throw InputError("--join and --watch need an address");
            // A guest that joins plays under the host's options, so these two are refused there
            // rather than silently ignored.
            if ((rnd->count() > 0 || rndCompOnly->count() > 0) && host->count() == 0 && !play->create)
              throw InputError("--rnd and --rnd-comp-only are the options of --host or --new");
            // At most one branch can apply, thanks to the exclusions above. Joining and creating
            // share the second one, told apart by the create field.
            if (host->count() > 0) {
              hostNetworkGame(*play, out, progress);
            } else if (join->count() > 0) {
              joinNetworkGame(*play, out, progress);
            } else if (watch->count() > 0) {
              // No option is bound to this field. It is set here because the address alone sits in
              // the same url field as for --join.
              play->watch = true;
              joinNetworkGame(*play, out, progress);
            } else {
              // Reached when no way to play was named, for example with --level alone.
              throw InputError("play needs --host PORT, --join ADDRESS or --watch LINK");
            }
          },
          true};
}
