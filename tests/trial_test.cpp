// The fast trial against the literal one.
#include "computer/trial.h"

#include <gtest/gtest.h>

#include <random>

#include "computer/random_positions.h"
#include "computer/scenarios.h"

namespace {

DiskSet disksOf(const Position& p) {
  DiskSet disks;
  for (int i = 1; i <= 16; ++i) {
    const DiskState& s = p.disks[i];
    disks[i].x = s.x;
    disks[i].y = s.y;
    disks[i].speed = s.speed;
    disks[i].angle = s.angle;
    disks[i].alive = s.alive;
  }
  return disks;
}

TEST(FastTrial, ScoresAsTheLiteralTrialOnRandomPositions) {
  std::mt19937_64 gen(2026);
  int decided[17] = {};  // scores seen, shifted by 8
  for (int position = 0; position < 400; ++position) {
    DiskSet start;
    randomPosition(gen, start);
    for (int shot = 0; shot < 5; ++shot) {
      const RandomCandidate c = randomCandidate(gen, start);
      DiskSet literal = start, fast = start;
      const int want = playTrialLiteral(literal, c.turn, c.n, c.X, c.Y);
      ASSERT_EQ(playTrial(fast, c.turn, c.n, c.X, c.Y), want)
          << "position " << position << " shot " << shot << ": disk " << c.n << " from " << c.X << "," << c.Y;
      ++decided[want + 8];
    }
  }
  // The positions lead to losses on both sides, not just quiet shots.
  EXPECT_GT(decided[8 - 1] + decided[8 - 2], 50);
  EXPECT_GT(decided[8 + 1] + decided[8 + 2], 50);
}

TEST(FastTrial, ScoresAsTheLiteralTrialOnEveryCandidateOfTheScenarios) {
  for (const Scenario& s : scenarios()) {
    const DiskSet start = disksOf(s.position);
    const int own = 8 * s.position.turn;
    for (int i = own + 1; i <= own + 8; ++i) {
      if (!start[i].alive) continue;
      for (int dx = -60; dx <= 60; dx += 7) {
        for (int dy = -60; dy <= 60; dy += 11) {
          const int X = static_cast<int>(start[i].x) + dx, Y = static_cast<int>(start[i].y) + dy;
          DiskSet literal = start, fast = start;
          ASSERT_EQ(playTrial(fast, s.position.turn, i, X, Y), playTrialLiteral(literal, s.position.turn, i, X, Y))
              << s.name << ": disk " << i << " from " << X << "," << Y;
        }
      }
    }
  }
}

}  // namespace
