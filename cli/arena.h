// Whole computer matches by the game's own rules, and what they say about the levels.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <vector>

#include "cli/position_json.h"

// Everything one pair of levels did; index 0 is level A, index 1 level B.
struct PairResult {
  int levels[2] = {0, 0};
  int matches = 0;  // played, finished or not
  int wins[2] = {0, 0};
  int unfinished = 0;  // matches stopped because their battles came round again unchanged
  int battles[2] = {0, 0};
  int draws = 0;
  long shots[2] = {0, 0};
};

// Level A's share of the finished matches, with its 95 % Wilson interval, and
// the Elo difference it implies with its 95 % error (none when one level won every match).
struct WinStats {
  long double rate = 0, low = 0, high = 0;
  std::optional<long double> elo, eloError;
};
std::optional<WinStats> winStats(int wins, int losses);

// Called after every battle with the matches finished and the battles of the current match.
using ArenaProgress = std::function<void(int matchesDone, int battles)>;

// Plays `matches` matches between levels A and B with random factor `rnd`; A
// is side 0 in even matches and side 1 in odd ones. The same seed gives the same games.
PairResult playPair(int levelA, int levelB, int matches, int rnd, std::uint64_t seed, const ArenaProgress& progress);

struct ArenaRun {
  std::vector<int> levels;
  int matches = 0;
  int rnd = 0;
  std::uint64_t seed = 0;
  std::vector<PairResult> pairs;  // every pair of levels, in the order of `levels`
};
// Each pair starts from `seed`, so it plays the games a two-level run of it would.
ArenaRun playArena(const std::vector<int>& levels, int matches, int rnd, std::uint64_t seed, std::ostream& progress);

void printArena(std::ostream& out, const ArenaRun& run);
Json arenaJson(const ArenaRun& run);
