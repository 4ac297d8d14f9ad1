// diskbattle-cli versus: this build's computer against another build's, whole
// matches by this build's rules, the other build asked for each of its shots.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cli/arena.h"
#include "cli/arena_text.h"
#include "cli/command.h"
#include "cli/statistics.h"
#include "positions/position_json.h"

// POSIX leaves the declaration of environ to the program; through it the child gets this process's
// environment.
extern char** environ;

namespace {

// Runs `args` (args[0] a path) and returns what it printed; throws InputError
// when it cannot start or does not exit with 0.
std::string outputOf(const std::vector<std::string>& args) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) throw InputError("no pipe for " + args[0]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's standard output goes into the pipe. Its standard error stays this process's own,
  // so its messages are not mixed into the text returned.
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  std::vector<char*> argv;
  // posix_spawn wants an array of char* ended by a null pointer. The pointers look into args,
  // which outlives the call.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  const int failed = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // This process's copy of the writing end has to go first: while it is open, the read below would
  // never report the end of the output.
  close(pipeEnds[1]);
  std::string text;
  if (failed == 0) {
    char buffer[4096];
    // Reads to the end before waiting for the child: one with more output than the pipe holds
    // would block, and waitpid with it.
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
      text.append(buffer, static_cast<std::size_t>(n));
  }
  close(pipeEnds[0]);
  int status = 0;
  // failed is tested first, so there is no wait for a child that never started. The message names
  // args[1] and args[2], so a caller has to pass at least three strings.
  if (failed != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw InputError(args[0] + " failed on: " + args[1] + " " + args[2]);
  }
  return text;
}

// The shot of `tool`'s level for `position`, through its shot command; the
// position goes over in a file of its own, removed afterwards.
ShotChoice shotOfTool(const std::string& tool, const Position& position, int level, int rnd, std::uint64_t seed) {
  // mkstemp replaces the X's in place and creates the file, so path must be a writable array, and
  // matches played at the same time get files of their own.
  char path[] = "/tmp/diskbattle-versus-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) throw InputError("no file for a position in /tmp");
  const std::string text = positionToJson(position).dump();
  const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  std::string output;
  try {
    // Thrown inside the try, so that the handler removes the file in this case as well.
    if (!written) throw InputError(std::string("cannot write ") + path);
    output = outputOf({tool, "shot", path, "--level", std::to_string(level), "--rnd", std::to_string(rnd), "--seed",
                       std::to_string(seed)});
  } catch (...) {
    std::remove(path);
    throw;
  }
  std::remove(path);
  // With exceptions off, text that is not JSON comes back as a discarded value and meets the same
  // error as an object without a shot.
  const Json shot = Json::parse(output, nullptr, false);
  if (shot.is_discarded() || !shot.is_object() || !shot.contains("disk") || !shot.contains("x") ||
      !shot.contains("y")) {
    throw InputError(tool + " printed no shot: " + output);
  }
  // The last field is the number of trials, which is not taken over from the other build's output.
  return {readInteger(shot["disk"], "disk", 1, 16), readInteger(shot["x"], "x", -100000, 100000),
          readInteger(shot["y"], "y", -100000, 100000), 0};
}

}  // namespace

Command addVersusCommand(CLI::App& app) {
  struct Arguments {
    std::string otherTool;
    int level = 0, matches = 0, rnd = 0;
    std::uint64_t seed = 0;
    int jobs = 1;
  };
  const auto args = std::make_shared<Arguments>();
  auto* versus = app.add_subcommand(
      "versus",
      "Plays whole matches between a computer level of this build and the same level of another build of this "
      "tool, sides swapped every match, by this build's rules; the other build chooses each of its shots through "
      "its shot command. Prints what the arena prints for the pair, then the Elo difference of this build with "
      "its 95 % interval and, last, \"won W lost L unfinished U\" for this build. The same seed gives the same "
      "games.");
  versus->add_option("OTHER_TOOL", args->otherTool, "the other build's diskbattle-cli")->required();
  versus->add_option("--level", args->level, "computer level of both builds (`levels` lists them by strength)")
      ->required()
      ->check(CLI::Range(kLowestLevel, kHighestLevel));
  versus->add_option("--matches", args->matches, "matches to play")->required()->check(CLI::Range(1, 1000000));
  versus->add_option("--rnd", args->rnd, "random factor 0..8 bending every shot")->check(CLI::Range(0, 8));
  versus->add_option("--seed", args->seed, "seed of the whole run")->required();
  versus->add_option("--jobs", args->jobs, "matches played at the same time")->check(CLI::Range(1, 1024));
  versus->footer(
      "Levels that draw numbers draw the other build's from the seed, the match and the shot. A match whose "
      "battles come round again unchanged, or still going after 200 battles, is counted as unfinished.");
  return {versus, [args](std::ostream& out, std::ostream& progress) {
            const Arguments& a = *args;
            const ShotSource other = [&a](const Position& position, int match, long shot) {
              // Made from the run's seed, the match and the shot alone, so the order in which jobs
              // finish does not change it. Seed 2, match 3, shot 4 give 2000006 + 300009 + 4 =
              // 2300019. Unsigned arithmetic lets a large seed wrap round without harm.
              const std::uint64_t seed = a.seed * 1000003ULL + static_cast<std::uint64_t>(match) * 100003ULL +
                                         static_cast<std::uint64_t>(shot);
              return shotOfTool(a.otherTool, position, a.level, a.rnd, seed);
            };
            ProgressBar bar(progress);
            ArenaRun run = playArena(
                {a.level, a.level}, a.matches, a.rnd, a.seed, [&](const ArenaProgress& p) { bar.show(p); }, a.jobs, {},
                other);
            bar.finish();
            out << "first level: this build's, second: " << a.otherTool << "'s\n";
            printArena(out, run);
            const PairResult& p = run.pairs.at(0);
            if (!p.games.empty()) {
              int won = 0, lost = 0, unfinished = 0;
              // Each fingerprint stands once with its winner: 0 for this build, 1 for the other,
              // negative for an unfinished game.
              for (const auto& [fingerprint, winner] : p.games) {
                won += winner == 0 ? 1 : 0;
                lost += winner == 1 ? 1 : 0;
                unfinished += winner < 0 ? 1 : 0;
              }
              out << "distinct games: won " << won << " lost " << lost << " unfinished " << unfinished << "\n";
            }
            const auto s = winStats(p.wins[0], p.wins[1]);
            if (s && s->elo) {
              char line[128];
              // With 15 wins to 5 the rate is 0.75, the Elo -400 * log10(1/3) = 190.8 and its
              // error 175.8, printed as +191 (+15 .. +367). Equal wins give a negative zero, which
              // adding 0.0 turns into +0.
              std::snprintf(line, sizeof line, "Elo of this build: %+.0Lf (95 %% interval %+.0Lf .. %+.0Lf)\n",
                            *s->elo + 0.0L, *s->elo - *s->eloError, *s->elo + *s->eloError);
              out << line;
            } else if (s) {
              out << "Elo of this build: unbounded, one build won every finished match\n";
            } else {
              out << "Elo of this build: no finished match\n";
            }
            out << "won " << p.wins[0] << " lost " << p.wins[1] << " unfinished " << p.unfinished << "\n";
          }};
}
