// The computer players: a position and the game's generator in, the shot a
// level fires out. Choosing is apart from firing: the caller fires the shot
// (the game through its shot operation, the command-line tool not at all).
//
// Which levels draw random numbers, and when (every draw is Random(n) of the
// generator passed in, in the order given):
//   level 0       two or more draws: Random(8) for an own disk until one is on
//                 the board, then Random(8) for an opponent disk likewise;
//   level -3      one Random(300) for each pair of own and opponent disk and
//                 each release distance, right after its straight candidate;
//                 a 0 ends the search with the best shot so far;
//   levels 1..4   after a shot that cost the opponent more disks than the
//                 side to move, one Random(1000) for every candidate that does
//                 not improve the best; below 11 - 3 * level it ends the search
//                 with that candidate (never at level 4, which draws all the same);
//   levels 6..15  one Random(129) after the search, for the error of the aim;
//   levels -4, -2, -1, 5
//                 none: they choose by the position alone (level 5 by the
//                 position and the options that decide the deviation).
// The random deviation of the shot itself is drawn when the shot is fired.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "engine/candidate_scores.h"
#include "engine/position.h"
#include "engine/random.h"

struct ShotChoice {
  std::int32_t disk = 0;  // 1..16
  std::int32_t x = 0;     // release point in whole pixels, before the shot's random deviation
  std::int32_t y = 0;
  long trials = 0;  // candidates the search took, up to the one it stopped at
  bool operator==(const ShotChoice&) const = default;
};

// What decides the random deviation of each side's shots: the options a
// player sees. Only levels 5 to 15 play for it.
struct ShotRules {
  int rndfactor = 0;         // 0..8
  bool rndcomponly = false;  // only a computer side's shots are bent
  bool comp[2] = {true, true};
  // The random factor that bends `side`'s shots; 0 when they are not bent.
  int factorFor(int side) const { return comp[side] || !rndcomponly ? rndfactor : 0; }
};

struct SearchOptions {
  TrialForm trials = TrialForm::kFast;
  // Spread the fast trials of a turn over every core; off where several
  // searches already run side by side.
  bool allCores = true;
  // Called with the number within its side (1..8) of each own disk the search
  // has finished with, for a progress bar.
  std::function<void(int ownDisk)> progress;
  // Sees every candidate in the order the search takes it.
  std::function<void(const TrialCandidate&)> watch;
  // The deviation levels 5 to 15 play for.
  ShotRules rules;
  // Level 5 gives up as soon as this is set and returns no shot (disk 0).
  const std::atomic<bool>* stop = nullptr;
};

inline constexpr int kLowestLevel = -4;
// Level 5, the master, is the strongest; levels 6 to 15, its pupils, stand
// between the others (levels.h orders them all by strength).
inline constexpr int kMasterLevel = 5;
inline constexpr int kHighestLevel = 15;

// The shot that a computer of `level` (kLowestLevel..kHighestLevel) chooses for the side to move.
// The side to move must have a disk on the board, and for levels -4..0 the
// opponent too.
ShotChoice chooseShot(const Position& position, int level, Generator& random, const SearchOptions& options = {});

// Whether the level's choice depends on the position alone, drawing no number.
bool choosesByPositionAlone(int level);

// The methods behind the levels.
ShotChoice randomShot(const Position& position, Generator& random);             // level 0
ShotChoice nearestAim(const Position& position, const SearchOptions& options);  // level -1
ShotChoice nearestFan(const Position& position, const SearchOptions& options);  // level -2
ShotChoice gridSearch(const Position& position, int level, Generator& random,   // levels -4, -3
                      const SearchOptions& options);
ShotChoice angleSweep(const Position& position, int level, Generator& random,  // levels 1..4
                      const SearchOptions& options);
ShotChoice masterShot(const Position& position, const SearchOptions& options);  // level 5
ShotChoice pupilShot(const Position& position, int level, Generator& random,    // levels 6..15
                     const SearchOptions& options);
