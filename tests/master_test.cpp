// Level 5: plays for the deviation as it falls, by its own side's factor;
// values a won battle above any lead and a drawn one as level; chooses alike
// every time, draws no number, stops when asked and gets through a jam.

#include "engine/master.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <vector>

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

// What `choice` makes of `position` for every value the deviation of random
// factor `factor` can take (one value without a factor): the disks each side loses.
std::vector<ShotLosses> everyOutcome(const Position& position, const ShotChoice& choice, int factor) {
  const DiskSet start = disksOf(position);
  const Polar aim = topolar(start[choice.disk].x - choice.x, start[choice.disk].y - choice.y);
  const int values = factor == 0 ? 1 : std::max(1, deviationValues(aim.length));
  std::vector<ShotLosses> outcomes;
  for (int r = 0; r < values; ++r) {
    DiskSet disks = start;
    outcomes.push_back(
        playShot(disks, choice.disk, shotSpeed(aim.length), deviatedAngle(aim.angle, aim.length, r, factor)));
  }
  return outcomes;
}

// Level 5's whole line on the top row against the opponent's last disk.
Position lineAgainstOne(Real x, Real y) {
  Position p;
  p.turn = 0;
  for (int k = 1; k <= 8; ++k) p.disks[k] = {40.0 * k + 50, 90.0, 0.0, 0.0, true};
  p.disks[9] = {x, y, 0.0, 0.0, true};
  return p;
}

TEST(MasterLevel, ChoosesAlikeEveryTimeAndDrawsNoNumber) {
  for (const Scenario& s : scenarios()) {
    for (int rnd : {0, 3}) {
      const std::string where = s.name + " rnd " + std::to_string(rnd);
      Generator random;
      random.seed(5);
      SearchOptions options = bentAt(rnd);
      const ShotChoice first = chooseShot(s.position, kMasterLevel, random, options);
      EXPECT_EQ(random.draws(), 0u) << where;
      options.allCores = false;
      EXPECT_EQ(chooseShot(s.position, kMasterLevel, random, options), first) << where;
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
  p.disks[1] = {385.0, 105.0, 0.0, 0.0, true};
  p.disks[2] = {345.0, 385.0, 0.0, 0.0, true};
  p.disks[9] = {385.0, 385.0, 0.0, 0.0, true};

  Generator random;
  const ShotChoice sweep = chooseShot(p, 4, random);
  ASSERT_EQ(sweep.disk, 1) << "the position must tell the two apart";

  // The chance that the opponent's disk leaves, over every deviation the shot can take.
  auto leaves = [&p](const ShotChoice& c) {
    const std::vector<ShotLosses> outcomes = everyOutcome(p, c, 8);
    int lost = 0;
    for (const ShotLosses& l : outcomes) lost += l.lost[1];
    return static_cast<double>(lost) / static_cast<double>(outcomes.size());
  };
  const ShotChoice master = chooseShot(p, kMasterLevel, random, bentAt(8));
  EXPECT_EQ(master.disk, 2);
  EXPECT_EQ(leaves(master), 1.0);
  EXPECT_LT(leaves(sweep), 1.0);
}

// The opponent's last disk near the top-left corner between level 5's two:
// a hard shot can take it, but every shot that does takes both of level 5's
// disks with it (no win was found over 11520 directions and every tenth of a
// pixel of drag when this was written). A drawn battle starts again level,
// so one disk ahead level 5 does not draw, however its shots are bent.
TEST(MasterLevel, ADrawnBattleIsNoWin) {
  Position p;
  p.turn = 0;
  p.disks[1] = {70.0, 110.0, 0.0, 0.0, true};
  p.disks[2] = {110.0, 70.0, 0.0, 0.0, true};
  p.disks[9] = {92.0, 92.0, 0.0, 0.0, true};
  const ShotLosses draw = everyOutcome(p, {1, -2, 111, 0}, 0)[0];
  ASSERT_EQ(draw.lost[0], 2) << "the draw is there to take";
  ASSERT_EQ(draw.lost[1], 1);

  for (int rnd : {0, 2, 8}) {
    Generator random;
    const ShotChoice choice = chooseShot(p, kMasterLevel, random, bentAt(rnd));
    for (const ShotLosses& l : everyOutcome(p, choice, rnd)) EXPECT_LT(l.lost[0], 2) << "rnd " << rnd;
  }
}

// Eight disks against one: standing still keeps a lead of seven, taking the
// last disk wins the battle, which is worth more. The last disk stands at the
// top edge just above level 5's disk 4, so a shot takes it for sure.
TEST(MasterLevel, AWonBattleIsWorthMoreThanTheWidestLead) {
  const Position p = lineAgainstOne(210.0, 68.0);
  for (int rnd : {0, 2, 8}) {
    Generator random;
    const ShotChoice choice = chooseShot(p, kMasterLevel, random, bentAt(rnd));
    for (const ShotLosses& l : everyOutcome(p, choice, rnd)) EXPECT_EQ(l.lost[1], 1) << "rnd " << rnd;
  }
}

// With "Random for comp only" one side's shots are bent and the other's are
// not, and level 5 plays for the factor of the side it chooses for. The
// computer bent by 8 takes the opponent's last disk by the near push that no
// deviation spoils (the corner of PlaysForTheDeviationAsItFalls); the hint for
// a person, whose shots fly as aimed, takes a last disk that a bent shot from
// that far seldom hits.
TEST(MasterLevel, WeighsItsShotByTheRandomFactorOfItsOwnSide) {
  Position corner;
  corner.turn = 0;
  corner.disks[1] = {385.0, 105.0, 0.0, 0.0, true};
  corner.disks[2] = {345.0, 385.0, 0.0, 0.0, true};
  corner.disks[9] = {385.0, 385.0, 0.0, 0.0, true};
  const struct Case {
    const char* what;
    Position position;
    bool computerToMove;
  } cases[] = {
      {"the computer to move", corner, true},
      {"the hint for a person", lineAgainstOne(210.0, 385.0), false},
  };
  for (const Case& c : cases) {
    SearchOptions options;
    options.rules.rndfactor = 8;
    options.rules.rndcomponly = true;
    options.rules.comp[0] = c.computerToMove;
    options.rules.comp[1] = !c.computerToMove;
    Generator random;
    const ShotChoice choice = chooseShot(c.position, kMasterLevel, random, options);
    const int ownFactor = c.computerToMove ? 8 : 0;
    for (const ShotLosses& l : everyOutcome(c.position, choice, ownFactor)) EXPECT_EQ(l.lost[1], 1) << c.what;
  }
}

// The finalists are played out best first while their outcomes fit the
// budget, and a finalist whose outcomes fill it exactly is played too. This
// pins the budget on a narrow sweep of three lengths without replies: on the
// shared position with few disks at random factor 2 the two best aims take 4
// outcomes each, and the second is the better.
TEST(MasterLevel, FinalistsThatFillTheOutcomeBudgetExactlyArePlayed) {
  const Position& fewDisks = scenarios()[1].position;
  ASSERT_EQ(scenarios()[1].name, "few disks");
  MasterPlan plan = masterPlan(2);
  plan.own = {{20.0L, 40.0L, 72.0L}, 24};
  plan.finalists = 10;
  plan.reply = {};
  const int sweep = 2 * 3 * 24;  // two own disks, three lengths
  plan.outcomes = 8;
  EXPECT_EQ(masterShot(fewDisks, bentAt(2), plan), (ShotChoice{2, 129, 166, sweep + 8}));
  plan.outcomes = 7;
  EXPECT_EQ(masterShot(fewDisks, bentAt(2), plan), (ShotChoice{2, 159, 161, sweep + 4}));
}

TEST(MasterLevel, GivesUpWhenToldToStop) {
  std::atomic<bool> stop{true};
  SearchOptions options = bentAt(2);
  options.stop = &stop;
  Generator random;
  const ShotChoice choice = chooseShot(scenarios()[0].position, kMasterLevel, random, options);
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
  const ShotChoice choice = chooseShot(p, kMasterLevel, random, bentAt(4));
  EXPECT_EQ(sideOfDisk(choice.disk), 0);
  EXPECT_LT(choice.trials, 200);
  EXPECT_GE(chooseShot(scenarios()[0].position, kMasterLevel, random, bentAt(4)).trials, 3 * 240 * 8)
      << "where nothing jams the sweep runs through";
}

}  // namespace
