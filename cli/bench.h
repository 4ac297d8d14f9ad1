// The computer players on the shared positions: time per level, and a
// signature that changes only when the players' choices or their work change.
#pragma once

#include <cstdint>
#include <ostream>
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
