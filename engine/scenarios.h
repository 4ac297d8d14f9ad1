// The positions that the tests, the benchmarks and the bench command share.
#pragma once

#include <string>
#include <vector>

#include "engine/position.h"

struct Scenario {
  std::string name;
  Position position;
};

// The opening and four mid-game positions: few disks, a cluster, disks at the
// edges, and a disk still moving from the last shot.
const std::vector<Scenario>& scenarios();

// Both lines on their first rows, side 1 to move.
Position openingPosition();
