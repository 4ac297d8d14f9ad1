// The Elo ladder of the levels: one maximum-likelihood fit over all the matches of a round robin.
#pragma once

#include <ostream>
#include <vector>

#include "cli/arena.h"
#include "positions/position_json.h"

struct LadderLevel {
  int level = 0;
  long double elo = 0, low = 0, high = 0;  // Elo with its 95 % interval; level 0 is 0 by definition
  long double won = 0, lost = 0;           // the results the fit counted
};

// A pair whose matches replay a few games: the fit counts each of those once.
struct ReplayedPair {
  int levels[2] = {0, 0};
  int matches = 0;
  int games = 0;     // distinct games
  int finished = 0;  // distinct games that ended with a winner
};

struct Ladder {
  int rnd = 0;
  long matches = 0, unfinished = 0, draws = 0;
  std::vector<LadderLevel> levels;  // in order of level
  std::vector<ReplayedPair> replayed;
};

// The results of every pair, pooled over runs of one random factor, with one
// drawn match added to every pair that played, fitted by Bradley-Terry: the
// chance that level i beats level j is 1 / (1 + 10^((Elo j - Elo i) / 400)).
// The intervals come from the observed information. Throws InputError when
// the runs mix random factors or lack level 0.
Ladder fitLadder(const std::vector<ArenaRun>& runs);

void printLadder(std::ostream& out, const Ladder& ladder);
Json ladderJson(const Ladder& ladder);
