// Level 5: plays for the deviation as it falls, chooses alike every time,
// draws no number, and stops when asked.
#include <gtest/gtest.h>

#include <atomic>
#include <random>

#include "engine/deviation.h"
#include "engine/scenarios.h"
#include "engine/shot_search.h"
#include "engine/trial_rules.h"
#include "random_positions.h"

namespace {

SearchOptions bentAt(int rndfactor) {
  SearchOptions options;
  options.rules.rndfactor = rndfactor;
  return options;
}

TEST(MasterLevel, ChoosesAlikeEveryTimeAndDrawsNoNumber) {
  for (const Scenario& s : scenarios()) {
    for (int rnd : {0, 3}) {
      const std::string where = s.name + " rnd " + std::to_string(rnd);
      Generator random;
      random.seed(5);
      SearchOptions options = bentAt(rnd);
      const ShotChoice first = chooseShot(s.position, kHighestLevel, random, options);
      EXPECT_EQ(random.draws(), 0u) << where;
      options.allCores = false;
      EXPECT_EQ(chooseShot(s.position, kHighestLevel, random, options), first) << where;
      EXPECT_EQ(sideOfDisk(first.disk), s.position.turn) << where;
      EXPECT_TRUE(s.position.disks[first.disk].alive) << where;
      EXPECT_GT(first.trials, 0) << where;
    }
  }
}

TEST(MasterLevel, BendsTheShotsOfTheSidesTheOptionsBend) {
  struct Case {
    bool compOnly, comp0, comp1;
    int factor0, factor1;
  } cases[] = {
      {false, false, true, 6, 6},  // every shot is bent
      {true, false, true, 0, 6},   // only the computer's
      {true, true, true, 6, 6},    // two computers
      {true, false, false, 0, 0},  // two people
  };
  for (const Case& c : cases) {
    ShotRules rules;
    rules.rndfactor = 6;
    rules.rndcomponly = c.compOnly;
    rules.comp[0] = c.comp0;
    rules.comp[1] = c.comp1;
    EXPECT_EQ(rules.factorFor(0), c.factor0);
    EXPECT_EQ(rules.factorFor(1), c.factor1);
  }
}

// An opponent's last disk in the corner: one own disk 40 px beside it, the
// other 280 px away. Both knock it off when shots fly as aimed, and the sweep
// of level 4 fires the first disk; with every shot bent by the largest random
// factor only the push from near by is sure.
TEST(MasterLevel, PlaysForTheDeviationAsItFalls) {
  Position p;
  p.turn = 0;
  p.disks[1] = {385.0L, 105.0L, 0.0L, 0.0L, true};
  p.disks[2] = {345.0L, 385.0L, 0.0L, 0.0L, true};
  p.disks[9] = {385.0L, 385.0L, 0.0L, 0.0L, true};

  Generator random;
  const ShotChoice sweep = chooseShot(p, 4, random);
  ASSERT_EQ(sweep.disk, 1) << "the position must tell the two apart";

  // The chance that the opponent's disk leaves, over every deviation the shot can take.
  auto leaves = [&p](const ShotChoice& c) {
    const DiskSet start = disksOf(p);
    const Polar aim = topolar(start[c.disk].x - c.x, start[c.disk].y - c.y);
    const int values = std::max(1, deviationValues(aim.length));
    int lost = 0;
    for (int r = 0; r < values; ++r) {
      DiskSet disks = start;
      lost += playShot(disks, c.disk, shotSpeed(aim.length), deviatedAngle(aim.angle, aim.length, r, 8), false).lost[1];
    }
    return static_cast<double>(lost) / values;
  };
  const ShotChoice master = chooseShot(p, kHighestLevel, random, bentAt(8));
  EXPECT_EQ(master.disk, 2);
  EXPECT_EQ(leaves(master), 1.0);
  EXPECT_LT(leaves(sweep), 1.0);
}

TEST(MasterLevel, GivesUpWhenToldToStop) {
  std::atomic<bool> stop{true};
  SearchOptions options = bentAt(2);
  options.stop = &stop;
  Generator random;
  const ShotChoice choice = chooseShot(scenarios()[0].position, kHighestLevel, random, options);
  EXPECT_EQ(choice.disk, 0);
}

// A shot played to rest leaves the disks where the game's own passes leave
// them (the literal trial steps every pass as the tick does).
TEST(SettledShot, RestsWhereTheGameLeavesIt) {
  std::mt19937_64 gen(77);
  int moved = 0;
  for (int position = 0; position < 300; ++position) {
    DiskSet start;
    randomPosition(gen, start);
    const RandomCandidate c = randomCandidate(gen, start);
    const Polar aim = topolar(start[c.n].x - c.X, start[c.n].y - c.Y);
    if (aim.length > kLengthCap) continue;  // the trial fires beyond the cap uncapped
    DiskSet literal = start, settled = start;
    playTrialLiteral(literal, c.turn, c.n, c.X, c.Y);
    const ShotLosses l = playShot(settled, c.n, shotSpeed(aim.length), aim.angle, true);
    int lost[2] = {0, 0};
    for (int i = 1; i <= 16; ++i) {
      const std::string where = "position " + std::to_string(position) + " disk " + std::to_string(i);
      if (start[i].alive && !literal[i].alive) ++lost[sideOfDisk(i)];
      ASSERT_EQ(settled[i].alive, literal[i].alive) << where;
      if (!literal[i].alive || literal[i].speed > 0.0L) continue;
      EXPECT_EQ(settled[i].speed, 0.0L) << where;
      EXPECT_NEAR(static_cast<double>(settled[i].x), static_cast<double>(literal[i].x), 1e-6) << where;
      EXPECT_NEAR(static_cast<double>(settled[i].y), static_cast<double>(literal[i].y), 1e-6) << where;
      if (settled[i].x != start[i].x || settled[i].y != start[i].y) ++moved;
    }
    EXPECT_EQ(l.lost[0], lost[0]) << position;
    EXPECT_EQ(l.lost[1], lost[1]) << position;
  }
  EXPECT_GT(moved, 300) << "the shots move disks";
}

}  // namespace
