// Whole computer matches by the game's own rules: one match, and a round robin
// of them played on threads or in shards.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "match/match.h"

// Everything one pair of levels did; index 0 is level A, index 1 level B.
struct PairResult {
  int levels[2] = {0, 0};
  int matches = 0;  // played, finished or not
  int wins[2] = {0, 0};
  int unfinished = 0;  // matches stopped because their battles came round again unchanged
  int battles[2] = {0, 0};
  int draws = 0;
  long shots[2] = {0, 0};
  // Filled only where the matches replay a few games over and over (random
  // factor 0, both levels choosing by the position alone): every distinct game
  // by a fingerprint of its course, with its winner (0 A, 1 B) or -1 when unfinished.
  std::map<std::uint64_t, int> games;
};

// Adds the matches of `more` (the same two levels) to `sum`.
void addMatches(PairResult& sum, const PairResult& more);

// Whether the games of a pair depend on nothing but who is on which side and who starts.
bool replaysGames(int levelA, int levelB, int rnd);

// A match gone astray: no course of play by the rules can give it, so one of
// the rules that bring a match to its end is broken, and the match would go on
// for ever (or its searches crawl through two lines on one row).
class BrokenMatch : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// A battle by the rules ends after some tens of shots; one still going after
// this many never will.
inline constexpr int kMostShotsOfABattle = 5000;

// Checks a match at rest between shots, or whose next battle has just been set
// up: the two lines on rows of the board (or the loser's a row off it when the
// match has just been won), side 0's above side 1's, and each side's losses of
// the battle the disks of that side gone from the board.
// Throws BrokenMatch saying which rule broke.
void checkRest(const MatchState& state);

// Called after every battle that does not end the match, with the battles played so far.
using BattleProgress = std::function<void(int battles)>;

// Where level B's shots come from instead of this program's level B: told the
// position, the match and how many shots B fired in it before.
using ShotSource = std::function<ShotChoice(const Position& position, int match, long shot)>;

// Plays match number `match` (0, 1, ...) between levels A and B with random
// factor `rnd`: A is side 0 in even matches and side 1 in odd ones, and the
// match's random numbers depend on `seed` and `match` alone.
PairResult playMatch(int levelA, int levelB, int match, int rnd, std::uint64_t seed, bool searchOnAllCores,
                     const BattleProgress& progress, const ShotSource& sourceOfB = {});

// Part `index` (1..count) of a run split in `count` disjoint parts.
struct Shard {
  int index = 1;
  int count = 1;
  bool operator==(const Shard&) const = default;
};
// "K/N" with 1 <= K <= N; throws InputError otherwise.
Shard parseShard(const std::string& text);

struct ArenaRun {
  std::vector<int> levels;
  int matches = 0;  // a pair, in the whole run
  int rnd = 0;
  std::uint64_t seed = 0;
  Shard shard;
  std::vector<PairResult> pairs;  // every pair of levels, in the order of `levels`
};

// How far a run has come: `done` of its `total` matches, and the match of
// `levels` going on in its battle `battles` + 1 (0 once a match of them ended).
struct ArenaProgress {
  int done = 0, total = 0;
  int levels[2] = {0, 0};
  int battles = 0;
};
// Told after every match and every battle that does not end its match, one call at a time.
using ArenaListener = std::function<void(const ArenaProgress&)>;

// Plays the round robin on `jobs` threads, or the matches of one shard of it.
// Match k of every pair plays the games match k of a two-level run of it
// would, whatever the jobs and the shard.
// With `sourceOfB`, the second level's shots come from it.
ArenaRun playArena(const std::vector<int>& levels, int matches, int rnd, std::uint64_t seed,
                   const ArenaListener& progress = {}, int jobs = 1, Shard shard = {},
                   const ShotSource& sourceOfB = {});

// The whole run from all the shards of it, each once; throws InputError when they do not make one.
ArenaRun mergeShards(const std::vector<ArenaRun>& shards, const std::vector<std::string>& names);
