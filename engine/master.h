// Level 5, the master, and the plan its search follows: what it sweeps, how
// many shots it plays out, and how much work a turn may take.
#pragma once

#include <vector>

#include "engine/shot_search.h"

// How one side's shots are swept: drag lengths in px, each away from the
// halves at which the count of deviation values changes, and the directions
// evenly spaced a turn round.
struct SweepPlan {
  std::vector<long double> lengths;
  int directions = 0;
};

struct MasterPlan {
  SweepPlan own;    // the side to move's shots
  SweepPlan reply;  // the opponent's replies to each outcome played out
  // Outcomes played out with the reply set against them: the sum over the
  // finalists of the values their deviation can take.
  int outcomes = 24;
  int finalists = 10;  // the most aims of the sweep that are played out
  // Weighs each aim over the values its deviation can take (off: as if no
  // shot were bent, the way the trials of the other levels see them).
  bool weighDeviation = true;
  // How much of the opponent's best reply counts against an outcome: 0 looks
  // no further than the shot.
  double replyWeight = 1.0;
  // A shot's trial stops after this many passes that test for contact, and
  // counts as jammed: shots that come to rest test in a few dozen, a jammed
  // cluster in every pass. A jam ends the sweep it was met in and the
  // search for replies, so a jammed position costs a few tenths of a second.
  int mostTestedPassesOfATrial = 400;
};

// The plan of level 5 for the random factor that bends its own shots.
MasterPlan masterPlan(int ownFactor);

// Level 5's choice under `plan`.
ShotChoice masterShot(const Position& position, const SearchOptions& options, const MasterPlan& plan);
