/*
 * Draws test input for the trials. randomPosition fills disks 1 to 16, and randomCandidate then
 * picks a shot on the result. Both draw from the caller's generator, so a seed repeats a run only
 * while the order of the draws stays the same.
 */
#include "random_positions.h"

#include <algorithm>
#include <cmath>
#include <numbers>

void randomPosition(std::mt19937_64& gen, DiskSet& disks) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const int kind = static_cast<int>(gen() % 3);
  const double cx = 100 + 260 * unit(gen), cy = 100 + 260 * unit(gen);
  for (int i = 1; i <= 16; ++i) {
    TShar& d = disks[i];
    d = TShar();
    d.alive = unit(gen) < 0.8;
    switch (kind) {
      case 0:  // anywhere on the board
        d.x = 66 + 328 * unit(gen);
        d.y = 66 + 328 * unit(gen);
        break;
      case 1:  // a cluster, disks often closer than two radii
        // The centre lies in 100..360 and a disk up to 45 px off it, so 55 or 405 can come out;
        // the clamp brings them back to 66..394.
        d.x = std::clamp(cx + 90 * (unit(gen) - 0.5), 66.0, 394.0);
        d.y = std::clamp(cy + 90 * (unit(gen) - 0.5), 66.0, 394.0);
        break;
      default:  // near the edges
        d.x = unit(gen) < 0.5 ? 66 + 25 * unit(gen) : 394 - 25 * unit(gen);
        d.y = 66 + 328 * unit(gen);
        if (unit(gen) < 0.5) std::swap(d.x, d.y);
        break;
    }
  }
  if (unit(gen) < 0.25) {  // left moving by the last shot
    TShar& d = disks[1 + gen() % 16];
    d.speed = 3 * unit(gen);
    d.angle = 12 * unit(gen) - 6;
  }
}

RandomCandidate randomCandidate(std::mt19937_64& gen, const DiskSet& disks) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  RandomCandidate c{static_cast<std::uint8_t>(gen() % 2), 0, 0, 0};
  int tries = 0;
  // The 64 tries end the search when no disk is in play; c.n is then one out of play.
  do {
    c.n = static_cast<std::int32_t>(1 + gen() % 16);
  } while (!disks[c.n].alive && ++tries < 64);
  const double r = 100 * unit(gen), a = 2 * std::numbers::pi * unit(gen);
  c.X = static_cast<std::int32_t>(std::lrint(static_cast<double>(disks[c.n].x) + r * std::cos(a)));
  c.Y = static_cast<std::int32_t>(std::lrint(static_cast<double>(disks[c.n].y) + r * std::sin(a)));
  return c;
}
