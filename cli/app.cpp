#include "cli/app.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "cli/analyses.h"
#include "cli/arena.h"
#include "cli/bench.h"
#include "cli/ladder.h"
#include "cli/position_json.h"

namespace {

constexpr const char* kPositionHelp =
    "POSITION is a JSON file: {\"turn\": 0 or 1, \"shotlost\": [a, b], \"disks\": [...]}. \"shotlost\" (what each\n"
    "side lost in the last shot) is optional and 0 0 by default; \"disks\" holds exactly sixteen objects in disk\n"
    "order, disks 1-8 of side 0 and 9-16 of side 1, each {\"x\", \"y\", \"speed\", \"angle\", \"alive\"}: centre in\n"
    "pixels of the board picture (y downwards), speed in pixels per tick, angle in radians counter-clockwise on\n"
    "the screen, alive true while the disk is on the board. A number may be a JSON number or a string holding a\n"
    "decimal number; both are read at full long double precision, and every number printed is a string that\n"
    "reads back to the same long double. Other keys are ignored.";

std::optional<std::uint64_t> seedOf(const CLI::Option* option, std::uint64_t seed) {
  return option->count() > 0 ? std::optional(seed) : std::nullopt;
}

std::uint64_t clockSeed() {
  return static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

std::string oneLine(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

}  // namespace

int runCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  CLI::App app{
      "Runs the game's own engine without a window: analyses positions, plays computer matches, "
      "measures the computer players. Touches no file but those named.",
      "diskbattle-cli"};
  app.require_subcommand(1);
  app.set_version_flag("--version", std::string("diskbattle-cli ") + DISKBATTLE_VERSION);

  std::string positionFile;
  int disk = 0, x = 0, y = 0;
  auto* trial = app.add_subcommand("trial",
                                   "Prints the trial score of shooting DISK from release point (X, Y): "
                                   "the opponent's disks lost minus the side to move's, as one integer.");
  trial->add_option("POSITION", positionFile, "position file (see below)")->required();
  trial->add_option("DISK", disk, "disk to shoot, 1..16")->required()->check(CLI::Range(1, 16));
  trial->add_option("X", x, "release point, whole pixels")->required();
  trial->add_option("Y", y, "release point, whole pixels")->required();
  trial->footer(kPositionHelp);

  int level = 0;
  std::uint64_t seed = 0;
  auto* shot = app.add_subcommand("shot",
                                  "Prints the disk and the release point that a computer of LEVEL fires for "
                                  "the side to move, before the shot's random deviation, and the trials it "
                                  "ran: {\"disk\": N, \"x\": X, \"y\": Y, \"trials\": T}.");
  shot->add_option("POSITION", positionFile, "position file (see below)")->required();
  shot->add_option("--level", level, "computer level, -4..5")->required()->check(CLI::Range(-4, 5));
  auto* shotSeed = shot->add_option("--seed", seed, "seed of the random numbers the levels -3 and 0..3 draw");
  ShotRules shotRules;
  shot->add_option("--rnd", shotRules.rndfactor,
                   "random factor 0..8 of the game, which level 5 plays for (other levels ignore it)")
      ->check(CLI::Range(0, 8));
  shot->add_flag("--rnd-comp-only", shotRules.rndcomponly,
                 "only a computer's shots are bent, as the option \"Random for comp only\"; level 5 plays the side to "
                 "move as a computer and the other side as a person");
  shot->footer(kPositionHelp);

  std::vector<int> shotArgs;
  int rnd = 0;
  auto* simulate = app.add_subcommand(
      "simulate",
      "Fires a shot through the game's shot operation (or none) and runs the game's tick until every disk rests. "
      "Prints {\"lost\": [a, b], \"ticks\": T, \"turn\": t, \"shotlost\": [a, b], \"disks\": [...]}: the disks each "
      "side lost, the ticks the disks moved for, and the resting position with the turn passed, itself a position.");
  simulate->add_option("POSITION", positionFile, "position file (see below)")->required();
  simulate->add_option("--shot", shotArgs, "disk 1..16 and release point X Y")->expected(3);
  simulate->add_option("--rnd", rnd, "random factor 0..8 bending the shot, as in the options")->check(CLI::Range(0, 8));
  auto* simulateSeed = simulate->add_option("--seed", seed, "seed of the random deviation");
  simulate->footer(kPositionHelp);

  std::vector<int> levels;
  int matches = 0;
  bool json = false;
  auto* arena = app.add_subcommand(
      "arena",
      "Plays whole matches between computer levels by the game's rules, sides swapped every match, with a "
      "progress bar on standard error. Prints the matches, battles and shots each level won and fired, the win "
      "rate with its 95 % Wilson interval and the Elo difference with its 95 % error; more than two levels play "
      "a round robin and print a table. The same seed gives the same games.");
  arena->add_option("--levels", levels, "levels, comma separated, -4..5")
      ->required()
      ->delimiter(',')
      ->check(CLI::Range(-4, 5));
  arena->add_option("--matches", matches, "matches per pair of levels")->required()->check(CLI::Range(1, 1000000));
  arena->add_option("--rnd", rnd, "random factor 0..8 bending every shot, as in the options")->check(CLI::Range(0, 8));
  auto* arenaSeed = arena->add_option("--seed", seed, "seed of the whole run; printed when chosen from the clock");
  arena->add_flag("--json", json, "print JSON instead of text");
  int jobs = static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
  arena->add_option("--jobs", jobs, "matches played at the same time; by default one for every core")
      ->check(CLI::Range(1, 1024));
  std::string shardText;
  auto* shardOption = arena->add_option("--shard", shardText,
                                        "K/N: play only the K-th of N disjoint parts of the run; join them with merge");
  arena->footer(
      "Levels 1..4 run up to 4,320 trials a turn; levels -4, -2, -1 and 4 play the same games again unless "
      "--rnd is above 0. A match whose battles come round again unchanged never ends and is counted "
      "as unfinished, as is a match still going after 200 battles. Every match's random numbers depend "
      "on the seed and the match alone, so any --jobs prints the same.");

  std::vector<std::string> files;
  auto* merge = app.add_subcommand(
      "merge", "Joins the JSON outputs of all the shards of one arena run into the JSON the whole run prints.");
  merge->add_option("FILES", files, "the arena's JSON output of every shard, once each")->required();

  auto* ladder = app.add_subcommand(
      "ladder",
      "Fits the Elo of every level, level 0 at 0, by maximum likelihood over all the matches in the arena's "
      "JSON outputs (whole runs or shards; runs of one random factor are pooled, each random factor gets a "
      "ladder of its own), with 95 % intervals from the observed information. Counts finished matches only, "
      "plus one drawn match for every pair, which keeps a level that won or lost everything finite. A pair "
      "that replays its games (random factor 0, levels choosing by the position alone) counts each distinct "
      "game once.");
  ladder->add_option("FILES", files, "the arena's JSON outputs")->required();
  ladder->add_flag("--json", json, "print JSON instead of text");

  auto* bench = app.add_subcommand(
      "bench",
      "Runs the computer players of levels -4..4 on a fixed set of positions and prints the time per level and a "
      "signature: the trials run and a checksum of the chosen shots, which changes only when the players' "
      "behaviour does. Levels that draw random numbers start each turn from a fixed seed. Then times every turn "
      "of level 5 on the same positions at random factors 0, 2 and 8, with a signature of its own. Then times whole "
      "turns of levels 4 and -4 on every position with the fast trials and with the literal reference trials, "
      "side by side, and prints the ratios.");
  int rounds = 3;
  bench->add_option("--rounds", rounds, "rounds of the fast/literal timing, of which the median counts; 0 skips it")
      ->check(CLI::Range(0, 100));

  const auto commands = app.get_subcommands([](const CLI::App*) { return true; });
  const bool known = std::any_of(commands.begin(), commands.end(),
                                 [&](const CLI::App* c) { return argc > 1 && c->get_name() == argv[1]; });
  if (argc > 1 && argv[1][0] != '-' && !known) {
    err << "diskbattle-cli: unknown command \"" << argv[1]
        << "\"; the commands are trial, shot, simulate, arena, merge, ladder, bench\n";
    return 2;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e, out, err);
    err << "diskbattle-cli: " << oneLine(e.what()) << "\n";
    return 2;
  }

  // Everything is printed at the end, so that bad input leaves standard output empty.
  std::ostringstream result;
  try {
    if (trial->parsed()) {
      result << trialScoreAt(readPositionFile(positionFile), disk, x, y) << "\n";
    } else if (shot->parsed()) {
      const Position position = readPositionFile(positionFile);
      ShotChoice c;
      try {
        shotRules.comp[1 - position.turn] = false;
        c = computerShot(position, level, seedOf(shotSeed, seed), shotRules);
      } catch (const InputError& e) {
        throw InputError(positionFile + ": " + e.what());
      }
      result << Json{{"disk", c.disk}, {"x", c.x}, {"y", c.y}, {"trials", c.trials}}.dump() << "\n";
    } else if (simulate->parsed()) {
      const Position position = readPositionFile(positionFile);
      std::optional<ShotRequest> request;
      if (!shotArgs.empty()) {
        if (shotArgs[0] < 1 || shotArgs[0] > 16) {
          throw InputError("--shot: disk " + std::to_string(shotArgs[0]) + " is out of range 1..16");
        }
        request = ShotRequest{shotArgs[0], shotArgs[1], shotArgs[2]};
      }
      const Simulation s = ::simulate(position, request, rnd, seedOf(simulateSeed, seed));
      result << Json{{"lost", {s.lost[0], s.lost[1]}},
                     {"ticks", s.ticks},
                     {"turn", s.rest.turn},
                     {"shotlost", {s.rest.shotlost[0], s.rest.shotlost[1]}},
                     {"disks", disksToJson(s.rest)}}
                    .dump()
             << "\n";
    } else if (arena->parsed()) {
      if (levels.size() < 2) throw InputError("--levels: at least two levels, found " + std::to_string(levels.size()));
      if (std::set<int>(levels.begin(), levels.end()).size() != levels.size()) {
        throw InputError("--levels: a level is named twice");
      }
      const Shard shard = shardOption->count() > 0 ? parseShard(shardText) : Shard{};
      const ArenaRun run =
          playArena(levels, matches, rnd, seedOf(arenaSeed, seed).value_or(clockSeed()), err, jobs, shard);
      if (json) {
        result << arenaJson(run).dump() << "\n";
      } else {
        printArena(result, run);
      }
    } else if (merge->parsed()) {
      std::vector<ArenaRun> shards;
      for (const std::string& file : files) shards.push_back(readArenaFile(file));
      result << arenaJson(mergeShards(shards, files)).dump() << "\n";
    } else if (ladder->parsed()) {
      std::map<int, std::vector<ArenaRun>> byRnd;
      for (const std::string& file : files) {
        const ArenaRun run = readArenaFile(file);
        byRnd[run.rnd].push_back(run);
      }
      Json ladders = Json::array();
      for (const auto& [factor, runs] : byRnd) {
        const Ladder fitted = fitLadder(runs);
        if (json) {
          ladders.push_back(ladderJson(fitted));
        } else {
          if (factor != byRnd.begin()->first) result << "\n";
          printLadder(result, fitted);
        }
      }
      if (json) result << ladders.dump() << "\n";
    } else if (bench->parsed()) {
      printBench(result, runBench(benchLevels()));
      printMasterBench(result, runMasterBench());
      if (rounds > 0) printTurnRatios(result, runTurnRatios(rounds), rounds);
    }
  } catch (const InputError& e) {
    err << "diskbattle-cli: " << oneLine(e.what()) << "\n";
    return 2;
  }
  out << result.str();
  out.flush();
  return 0;
}
