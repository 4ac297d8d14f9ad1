// The fast trial against the literal one.
#include "engine/trial.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <numbers>
#include <random>

#include "engine/scenarios.h"
#include "random_positions.h"

// Every allocation of this test program, counted.
namespace {
std::atomic<long> allocations{0};
}  // namespace

// The replacements pair malloc with free; GCC does not see that through the
// sanitizers' inlining and warns of a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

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

// Positions that only a position file can give: places and speeds so large
// that rounding them to double precision would blur contacts and edges.
TEST(FastTrial, ScoresAsTheLiteralTrialFarFromTheBoard) {
  struct Case {
    const char* what;
    Real x, y, speed;   // of disk 2, which moves towards disk 1 at (200, 200)
    std::int32_t X, Y;  // release point of disk 9 at (200, 330)
  };
  const Case cases[] = {
      {"a disk far out of play", 1e15, 1e15, 0, 200, 400},
      {"a fast disk far out of play", 1e12 + 0.5, 200, 1e9, 200, 400},
      {"a release point at the end of the integers", 250, 200, 0, 2147483647, 330},
      {"a strong shot up the board", 250, 200, 0, 200, 1000000},
  };
  for (const Case& c : cases) {
    DiskSet start;
    start[1].x = start[1].y = 200;
    start[2].x = c.x;
    start[2].y = c.y;
    start[2].speed = c.speed;
    start[2].angle = 3.0;
    start[9].x = 200;
    start[9].y = 330;
    start[1].alive = start[2].alive = start[9].alive = true;
    DiskSet literal = start, fast = start;
    EXPECT_EQ(playTrial(fast, 1, 9, c.X, c.Y), playTrialLiteral(literal, 1, 9, c.X, c.Y)) << c.what;
  }
}

// Two disks slide apart and never touch, and one stops with its centre just
// past the edge while the other still moves: the next pass checks its place
// and it leaves the board (alone, it would lie there until the next shot).
TEST(FastTrial, ScoresAsTheLiteralTrialWhenADiskStopsJustPastTheEdgeWhileAnotherMoves) {
  constexpr Real kPi = std::numbers::pi_v<Real>;
  struct Case {
    const char* what;
    int moving;
    Real x, y, speed, angle;  // of the disk still moving from the last shot
    int shot;
    Real shotX, shotY;
    std::int32_t X, Y;  // release point of the shot disk
    std::int32_t score;
  };
  const Case cases[] = {
      {"the moving disk, past the right edge", 1, 377.835L, 200, 1, 0, 2, 200, 300, 220, 300, -1},
      {"the moving disk, past the top edge", 9, 200, 69.415L, 0.5, kPi / 2, 2, 300, 200, 300, 220, +1},
      {"the shot disk, past the right edge", 1, 150, 80, 2.5, -kPi / 2, 2, 320.932L, 200, 300, 200, -1},
      {"the shot disk, past the bottom edge", 9, 80, 150, 2.5, 0, 2, 200, 320.932L, 200, 300, -1},
  };
  for (const Case& c : cases) {
    DiskSet start;
    start[c.moving].x = c.x;
    start[c.moving].y = c.y;
    start[c.moving].speed = c.speed;
    start[c.moving].angle = c.angle;
    start[c.shot].x = c.shotX;
    start[c.shot].y = c.shotY;
    start[16].x = start[16].y = 100;  // at rest, far from both paths
    start[c.moving].alive = start[c.shot].alive = start[16].alive = true;
    DiskSet literal = start, fast = start;
    EXPECT_EQ(playTrialLiteral(literal, 0, c.shot, c.X, c.Y), c.score) << c.what;
    EXPECT_EQ(playTrial(fast, 0, c.shot, c.X, c.Y), c.score) << c.what;
  }
}

// The trial runs thousands of times a turn and allocates nothing.
TEST(FastTrial, AllocatesNothing) {
  std::mt19937_64 gen(99);
  DiskSet start;
  const long before = allocations;
  for (int position = 0; position < 100; ++position) {
    randomPosition(gen, start);
    for (int shot = 0; shot < 3; ++shot) {
      const RandomCandidate c = randomCandidate(gen, start);
      DiskSet fast = start;
      playTrial(fast, c.turn, c.n, c.X, c.Y);
    }
  }
  EXPECT_EQ(allocations - before, 0);
}

}  // namespace
