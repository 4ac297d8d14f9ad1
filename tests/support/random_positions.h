// Random positions and candidate shots, for checking the fast trial against the
// literal one.
#pragma once

#include <cstdint>
#include <random>

#include "engine/trial.h"

struct RandomCandidate {
  std::uint8_t turn;
  std::int32_t n, X, Y;
};

// Fills `disks` with a random position: scattered, clustered or near the
// edges, some disks out of play, sometimes one still moving.
void randomPosition(std::mt19937_64& gen, DiskSet& disks);

// A candidate of the kind the computer players try: an own disk in play and a
// release point up to 100 px from its centre.
RandomCandidate randomCandidate(std::mt19937_64& gen, const DiskSet& disks);
