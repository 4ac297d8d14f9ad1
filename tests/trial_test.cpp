// The fast trial against the literal one.
#include "computer/trial.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>

#include "computer/random_positions.h"
#include "computer/scenarios.h"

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

// The trial runs thousands of times a turn: after a thread's first trial has
// set up its table of directions, trials allocate nothing.
TEST(FastTrial, AllocatesNothing) {
  std::mt19937_64 gen(99);
  DiskSet start;
  randomPosition(gen, start);
  DiskSet warm = start;
  playTrial(warm, 0, 1, 100, 100);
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
