#include "cli/arena.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <tuple>

#include "cli/analyses.h"
#include "engine/engine.h"
#include "positions/position_json.h"

namespace {

// A match takes 7 battles at least and seldom 30; one still going after this many has fallen into a loop.
constexpr int kBattleLimit = 200;

// Folds the bits of a coordinate into a game's fingerprint.
std::uint64_t mixIn(std::uint64_t h, long double v) {
  int exponent = 0;
  const long double mantissa = std::frexp(std::fabs(v), &exponent);  // the value's bits, without the padding
  for (std::uint64_t part : {static_cast<std::uint64_t>(std::signbit(v)), static_cast<std::uint64_t>(exponent),
                             static_cast<std::uint64_t>(std::ldexp(mantissa, 64))}) {
    h = (h ^ part) * 0x100000001B3ULL + 0x9E3779B97F4A7C15ULL;
  }
  return h;
}

}  // namespace

void addMatches(PairResult& sum, const PairResult& more) {
  sum.matches += more.matches;
  sum.unfinished += more.unfinished;
  sum.draws += more.draws;
  for (int i = 0; i < 2; ++i) {
    sum.wins[i] += more.wins[i];
    sum.battles[i] += more.battles[i];
    sum.shots[i] += more.shots[i];
  }
  sum.games.insert(more.games.begin(), more.games.end());
}

void checkRest(const MatchState& state) {
  // A match just won has one line pushed a row off the board.
  const int off = state.outcome.kind == MatchOutcome::kMatchWon ? 1 : 0;
  if (!(1 - off <= state.row[0] && state.row[0] < state.row[1] && state.row[1] <= 8 + off)) {
    throw BrokenMatch("the lines stand on rows " + std::to_string(state.row[0]) + " and " +
                      std::to_string(state.row[1]));
  }
  for (int side = 0; side <= 1; ++side) {
    int gone = 0;
    for (int k = 1; k <= 8; ++k) gone += state.disks[8 * side + k].alive ? 0 : 1;
    if (state.battlelost[side] != gone) {
      throw BrokenMatch("side " + std::to_string(side) + " has " + std::to_string(state.battlelost[side]) +
                        " losses of the battle counted and " + std::to_string(gone) + " disks gone from the board");
    }
  }
}

bool replaysGames(int levelA, int levelB, int rnd) {
  return rnd == 0 && choosesByPositionAlone(levelA) && choosesByPositionAlone(levelB);
}

PairResult playMatch(int levelA, int levelB, int match, int rnd, std::uint64_t seed, bool searchOnAllCores,
                     const BattleProgress& progress, const ShotSource& sourceOfB) {
  PairResult result;
  result.levels[0] = levelA;
  result.levels[1] = levelB;
  result.matches = 1;
  const bool repeatable = replaysGames(levelA, levelB, rnd);
  // A match of its own whose start-up takes seed number `match` of the run's
  // replay sequence, as a match start in a game that played the matches before would.
  const auto game = startToolMatch(seed, static_cast<std::uint64_t>(match));
  const int sideOfA = match % 2;
  auto levelIndex = [&](int side) { return side == sideOfA ? 0 : 1; };
  MatchOptions options;
  options.comp[0] = options.comp[1] = true;
  options.skill[0] = static_cast<std::int8_t>(sideOfA == 0 ? levelA : levelB);
  options.skill[1] = static_cast<std::int8_t>(sideOfA == 0 ? levelB : levelA);
  options.rndfactor = rnd;
  // The levels start a second match, as a New game after start-up would: its
  // first turn draws the next number, which keeps every seeded run as it was.
  game->start(options);
  SearchOptions search;
  search.allCores = searchOnAllCores;
  const MatchState& state = game->state();
  std::set<std::tuple<int, int, int>> battleStarts{{state.row[0], state.row[1], state.turn}};
  std::uint64_t fingerprint = state.turn;
  // Two builds of one level may play the same course with sides swapped: which
  // side level A plays tells those games apart.
  if (sourceOfB) fingerprint = fingerprint * 2 + static_cast<std::uint64_t>(sideOfA);
  int battles = 0;
  int shotsOfTheBattle = 0;
  for (;;) {
    // Every tick that finds the disks at rest asks the battle rules; while the
    // battle goes on the computer to move fires at once.
    if (!game->tick()) continue;
    if (state.outcome.kind == MatchOutcome::kGoesOn) {
      if (++shotsOfTheBattle > kMostShotsOfABattle) {
        throw BrokenMatch("match " + std::to_string(match) + " of levels " + std::to_string(levelA) + " and " +
                          std::to_string(levelB) + ": a battle has not ended after " +
                          std::to_string(kMostShotsOfABattle) + " shots");
      }
      const bool fromSource = sourceOfB && levelIndex(state.turn) == 1;
      const ShotChoice shot = fromSource ? sourceOfB(game->position(), match, result.shots[1])
                                         : game->computerChoice(state.skill[state.turn], search);
      game->shoot(shot.disk, shot.x, shot.y);
    }
    if (repeatable) {
      for (const TShar& d : state.disks) fingerprint = mixIn(mixIn(fingerprint, d.x), d.y);
    }
    const MatchOutcome outcome = state.outcome;
    if (outcome.kind == MatchOutcome::kGoesOn) {
      ++result.shots[levelIndex(state.turn)];
      continue;
    }
    ++battles;
    shotsOfTheBattle = 0;
    if (outcome.kind != MatchOutcome::kMatchWon) checkRest(state);
    if (outcome.kind == MatchOutcome::kDrawnBattle) {
      ++result.draws;
    } else {
      ++result.battles[levelIndex(outcome.winner)];
    }
    if (outcome.kind == MatchOutcome::kMatchWon) {
      ++result.wins[levelIndex(outcome.winner)];
      if (repeatable) result.games[fingerprint] = levelIndex(outcome.winner);
      return result;
    }
    // Without chance a battle that starts as an earlier one did plays the same
    // again, and the match would never end. Levels that draw numbers can still
    // fall into a loop of battles won in turn when nothing bends the shots.
    if ((repeatable && !battleStarts.insert({state.row[0], state.row[1], state.turn}).second) ||
        battles == kBattleLimit) {
      ++result.unfinished;
      if (repeatable) result.games[fingerprint] = -1;
      return result;
    }
    if (progress) progress(battles);
  }
}

Shard parseShard(const std::string& text) {
  int index = 0, count = 0;
  char slash = 0;
  std::istringstream in(text);
  if (!(in >> index >> slash >> count) || slash != '/' || !in.eof() || index < 1 || index > count) {
    throw InputError("--shard: \"" + text + "\" is not K/N with 1 <= K <= N");
  }
  return {index, count};
}

ArenaRun playArena(const std::vector<int>& levels, int matches, int rnd, std::uint64_t seed,
                   const ArenaListener& progress, int jobs, Shard shard, const ShotSource& sourceOfB) {
  ArenaRun run{levels, matches, rnd, seed, shard, {}};
  // Match k of pair p is match number p * matches + k of the run; shard K takes those that leave K - 1 over N.
  struct Task {
    int pair, match;
  };
  std::vector<Task> tasks;
  for (std::size_t a = 0; a < levels.size(); ++a) {
    for (std::size_t b = a + 1; b < levels.size(); ++b) {
      const int pair = static_cast<int>(run.pairs.size());
      PairResult& p = run.pairs.emplace_back();
      p.levels[0] = levels[a];
      p.levels[1] = levels[b];
      for (int k = 0; k < matches; ++k) {
        if ((static_cast<long>(pair) * matches + k) % shard.count == shard.index - 1) tasks.push_back({pair, k});
      }
    }
  }
  const int total = static_cast<int>(tasks.size());
  std::vector<PairResult> results(tasks.size());
  std::atomic<int> next{0};
  std::mutex told;
  int done = 0;
  auto tell = [&](const PairResult& p, int battles) {
    if (progress) progress({done, total, {p.levels[0], p.levels[1]}, battles});
  };
  // Each thread plays whole matches on forms of its own; results go by match, so the order of play does not matter.
  auto work = [&] {
    for (int t; (t = next++) < total;) {
      const Task& task = tasks[static_cast<std::size_t>(t)];
      const PairResult& p = run.pairs[static_cast<std::size_t>(task.pair)];
      results[static_cast<std::size_t>(t)] = playMatch(
          p.levels[0], p.levels[1], task.match, rnd, seed, jobs == 1,
          [&](int battles) {
            const std::lock_guard lock(told);
            tell(p, battles);
          },
          sourceOfB);
      const std::lock_guard lock(told);
      ++done;
      tell(p, 0);
    }
  };
  std::vector<std::thread> threads;
  for (int j = 1; j < std::min(jobs, total); ++j) threads.emplace_back(work);
  work();
  for (std::thread& thread : threads) thread.join();
  for (std::size_t t = 0; t < tasks.size(); ++t)
    addMatches(run.pairs[static_cast<std::size_t>(tasks[t].pair)], results[t]);
  return run;
}

ArenaRun mergeShards(const std::vector<ArenaRun>& shards, const std::vector<std::string>& names) {
  ArenaRun whole = shards.at(0);
  whole.shard = {};
  std::set<int> seen;
  for (std::size_t i = 0; i < shards.size(); ++i) {
    const ArenaRun& s = shards[i];
    if (s.levels != whole.levels || s.matches != whole.matches || s.rnd != whole.rnd || s.seed != whole.seed) {
      throw InputError(names[i] + ": another run than " + names[0] + " (levels, matches, rnd or seed differ)");
    }
    if (s.shard.count != shards[0].shard.count) {
      throw InputError(names[i] + ": split in " + std::to_string(s.shard.count) + " shards, " + names[0] + " in " +
                       std::to_string(shards[0].shard.count));
    }
    if (!seen.insert(s.shard.index).second) {
      throw InputError(names[i] + ": shard " + std::to_string(s.shard.index) + " is given twice");
    }
    if (i > 0) {
      for (std::size_t p = 0; p < whole.pairs.size(); ++p) addMatches(whole.pairs[p], s.pairs[p]);
    }
  }
  if (static_cast<int>(seen.size()) != shards[0].shard.count) {
    for (int k = 1;; ++k) {
      if (!seen.contains(k)) {
        throw InputError("shard " + std::to_string(k) + "/" + std::to_string(shards[0].shard.count) + " is missing");
      }
    }
  }
  return whole;
}
