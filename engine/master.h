// Level 5, the master, and the plan its search follows: what it sweeps, how
// many shots it plays out, and how much work a shot may take.
#pragma once

#include <vector>

#include "engine/shot_search.h"

// How one side's shots are swept: drag lengths in px, each away from the
// halves at which the count of deviation values changes, and the directions
// evenly spaced a turn round.
struct SweepPlan {
  std::vector<Real> lengths;
  int directions = 0;
};

struct MasterPlan {
  SweepPlan own;  // the side to move's shots
  // Shots of the finalists played out: the sum over the finalists, best
  // first, of the values their deviation can take.
  int outcomes = 64;
  int finalists = 10;  // the best aims of the sweep played out, besides each disk's best
  // Weighs each aim of the sweep over the values its deviation can take
  // (off: the sweep ranks the aims as if no shot were bent, the way the trials
  // of the other levels see them; the finalists are played out over every
  // value all the same).
  bool weighDeviation = true;
  // The opponent's best reply set against each outcome played out, searched
  // by a sweep of its own (none without directions), for the finalists best
  // first while their outcomes fit `repliedOutcomes`.
  SweepPlan reply;
  int repliedOutcomes = 0;
  // A trial stops after this many passes that test for contact, and counts
  // as jammed: shots that come to rest test in a few dozen, a jammed cluster
  // in every pass. A jam ends the sweep it was met in, so a jammed position
  // costs a few tenths of a second.
  int mostTestedPassesOfATrial = 400;
};

// The plan of level 5 for the random factor that bends its own shots.
MasterPlan masterPlan(int ownFactor);

// Level 5's choice under `plan`.
ShotChoice masterShot(const Position& position, const SearchOptions& options, const MasterPlan& plan);
