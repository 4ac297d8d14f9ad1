// Level 5: plays for the deviation as it falls, chooses alike every time,
// draws no number, stops when asked and gets through a jam.

#include <gtest/gtest.h>

#include <atomic>
#include <random>

#include "engine/deviation.h"
#include "engine/scenarios.h"
#include "engine/shot_search.h"
#include "engine/trial_rules.h"
#include "jam.h"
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
      lost += playShot(disks, c.disk, shotSpeed(aim.length), deviatedAngle(aim.angle, aim.length, r, 8)).lost[1];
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

// Level 5 fires its shots by speed and direction, as the shot operation
// leaves them: the losses are those of the literal trial from the release point.
TEST(ShotBySpeedAndDirection, LosesWhatTheLiteralTrialLoses) {
  std::mt19937_64 gen(77);
  int decided = 0;
  for (int position = 0; position < 300; ++position) {
    DiskSet start;
    randomPosition(gen, start);
    const RandomCandidate c = randomCandidate(gen, start);
    const Polar aim = topolar(start[c.n].x - c.X, start[c.n].y - c.Y);
    if (aim.length > kLengthCap) continue;  // the trial fires beyond the cap uncapped
    DiskSet literal = start, fast = start;
    const int score = playTrialLiteral(literal, c.turn, c.n, c.X, c.Y);
    const ShotLosses l = playShot(fast, c.n, shotSpeed(aim.length), aim.angle);
    EXPECT_EQ(l.lost[1 - c.turn] - l.lost[c.turn], score) << position;
    int lost[2] = {0, 0};
    for (int i = 1; i <= 16; ++i) {
      if (start[i].alive && !literal[i].alive) ++lost[sideOfDisk(i)];
    }
    EXPECT_EQ(l.lost[0], lost[0]) << position;
    EXPECT_EQ(l.lost[1], lost[1]) << position;
    decided += score != 0 ? 1 : 0;
  }
  EXPECT_GT(decided, 50) << "the shots knock disks off";
}

// A cluster that never rests makes every shot play to its most passes: the
// sweep stops at the first part that meets it, and the choice is still a
// disk of the side to move.
TEST(MasterLevel, AJamEndsTheSweepEarly) {
  Position p;
  p.turn = 0;
  for (int i = 1; i <= 16; ++i) p.disks[i] = {kJam[i][0], kJam[i][1], kJam[i][2], kJam[i][3], kJam[i][4] != 0};
  Generator random;
  const ShotChoice choice = chooseShot(p, kHighestLevel, random, bentAt(4));
  EXPECT_EQ(sideOfDisk(choice.disk), 0);
  EXPECT_LT(choice.trials, 200);
  EXPECT_GE(chooseShot(scenarios()[0].position, kHighestLevel, random, bentAt(4)).trials, 3 * 240 * 8)
      << "where nothing jams the sweep runs through";
}

}  // namespace
