// The computer players on the shared positions: time per level, and a
// signature that changes only when the players' choices or their work change.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

struct BenchLevel {
  int level = 0;
  long trials = 0;
  double seconds = 0;
};

struct BenchResult {
  std::vector<BenchLevel> levels;
  long trials = 0;
  std::uint64_t checksum = 0;  // of every chosen shot: disk and release point, in order
};

// Every level from -4 to 4; levels that draw random numbers start each turn from the same seed.
const std::vector<int>& benchLevels();

BenchResult runBench(const std::vector<int>& levels);
void printBench(std::ostream& out, const BenchResult& result);

// Level 5 on every shared position at random factors 0, 2 and 8, each turn
// timed once, with a signature of its own: the trials and a checksum of the
// chosen shots.
struct MasterTurn {
  int rnd = 0;
  std::string position;
  long trials = 0;
  double seconds = 0;
};
struct MasterBench {
  std::vector<MasterTurn> turns;
  long trials = 0;
  std::uint64_t checksum = 0;
};
MasterBench runMasterBench();
void printMasterBench(std::ostream& out, const MasterBench& bench);

// Every turn of the pupils, levels 6 and up, on the shared positions at random factors 0, 2
// and 8, each from the same seed: each level's median and worst turn.
void printPupilBench(std::ostream& out);

// A whole computer turn timed with the fast trials and with the literal
// reference trials (one after another on one thread, fresh trial disks for
// every trial, every disk tested against every other in every pass).
struct TurnRatio {
  int level = 0;
  std::string position;
  long trials = 0;
  double fastSeconds = 0;     // per turn, the median over the rounds
  double literalSeconds = 0;  // likewise
};

// Levels 4 and -4 on every shared position, the two forms timed side by side
// in each of `rounds` rounds, so the load of the machine weighs on both alike.
std::vector<TurnRatio> runTurnRatios(int rounds);
void printTurnRatios(std::ostream& out, const std::vector<TurnRatio>& ratios, int rounds);
