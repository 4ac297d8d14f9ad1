// The shots a match keeps for taking back and watching again, given out and
// taken back by another match that stands where the first one stood.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "match/match.h"

namespace {

void untilRest(Match& match) {
  for (int tick = 0; tick < 100000 && match.state().moving; ++tick) match.tick();
  ASSERT_FALSE(match.state().moving);
}

// Two people and a bent shot: every shot draws on the generator.
void startBent(Match& match) {
  match.generator().replayFrom(7);
  match.generator().randomize();
  MatchOptions options;
  options.rndfactor = 8;
  options.randomFirstTurn = false;
  match.start(options);
  untilRest(match);
}

// The side to move shoots its first disk in play from `behind` px behind it, towards the other line.
void shoot(Match& match, int behind = 40) {
  const std::uint8_t side = match.state().turn;
  int disk = 8 * side + 1;
  while (!match.state().disks[disk].alive) ++disk;
  const TShar& d = match.state().disks[disk];
  match.shoot(disk, toPixel(d.x), toPixel(d.y) + (side == 0 ? -behind : behind));
  untilRest(match);
}

// Every position a replay shows, tick by tick, and the state it leaves.
std::vector<Position> replay(Match& match) {
  std::vector<Position> shown;
  match.startReplay();
  for (int tick = 0; tick < 100000 && match.replaying(); ++tick) {
    match.tick();
    shown.push_back(match.position());
  }
  return shown;
}

TEST(KeptShots, AMatchPutBackWithItsShotsTakesBackAndWatchesAgainAsTheFirstWould) {
  Match first;
  startBent(first);
  std::vector<std::uint64_t> before;
  for (int k = 0; k < 3; ++k) {
    before.push_back(first.stateHash());
    shoot(first, 30 + 10 * k);
  }

  Match second;
  second.setState(first.state());
  EXPECT_FALSE(second.canTakeBack());
  EXPECT_FALSE(second.canWatchAgain());
  ASSERT_TRUE(second.takeKeptShots(first.keptShots()));
  ASSERT_EQ(second.stateHash(), first.stateHash());

  EXPECT_EQ(replay(second), replay(first));
  EXPECT_EQ(second.stateHash(), first.stateHash()) << "a replay leaves the match as it stood";
  for (int k = 2; k >= 0; --k) {
    ASSERT_TRUE(second.canTakeBack());
    second.takeBack();
    first.takeBack();
    EXPECT_EQ(second.stateHash(), before[k]) << "back before shot " << k;
    EXPECT_EQ(second.stateHash(), first.stateHash());
  }
  EXPECT_FALSE(second.canTakeBack());
  // The same shot from the start plays the same game, the generator included.
  shoot(first);
  shoot(second);
  EXPECT_EQ(second.stateHash(), first.stateHash());
}

TEST(KeptShots, TheBattleBeforesLastShotCanOnlyBeWatchedAgain) {
  Match first;
  startBent(first);
  shoot(first);
  std::vector<KeptShot> shots = first.keptShots();
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0].earlierBattle, 0);
  shots[0].earlierBattle = 1;
  shots[0].row[0] = 2;  // the lines stood elsewhere in the battle before

  Match second;
  second.setState(first.state());
  ASSERT_TRUE(second.takeKeptShots(shots));
  EXPECT_FALSE(second.canTakeBack());
  EXPECT_TRUE(second.canWatchAgain());
  ASSERT_EQ(second.keptShots().size(), 1u);
  EXPECT_EQ(second.keptShots()[0].earlierBattle, 1);
}

TEST(KeptShots, ShotsThatNoBattleOfThisMatchFiredAreRefusedWhole) {
  Match first;
  startBent(first);
  shoot(first);
  shoot(first);
  const std::vector<KeptShot> good = first.keptShots();
  ASSERT_EQ(good.size(), 2u);
  const Real nan = std::numeric_limits<Real>::quiet_NaN();
  struct Case {
    const char* what;
    std::function<void(std::vector<KeptShot>&)> spoil;
  };
  const Case cases[] = {
      {"a line on another row", [](auto& s) { s[1].row[1] = 7; }},
      {"lines crossed", [](auto& s) { s[0].earlierBattle = 1, s[0].row[0] = 8, s[0].row[1] = 8; }},
      {"a disk not at rest", [](auto& s) { s[1].disks[3].speed = 1.0; }},
      {"a position not a number", [&](auto& s) { s[0].disks[5].x = nan; }},
      {"a flag that is no flag", [](auto& s) { s[0].disks[5].alive = 2; }},
      {"a disk of the other side", [](auto& s) { s[0].disk = s[0].turn == 0 ? 9 : 1; }},
      {"a disk off the board", [](auto& s) { s[0].disks[s[0].disk].alive = 0; }},
      {"no disk", [](auto& s) { s[0].disk = 17; }},
      {"a speed not a number", [&](auto& s) { s[1].speed = nan; }},
      {"a battle before's shot after this battle's", [](auto& s) { s[1].earlierBattle = 1; }},
      {"a turn of a third side", [](auto& s) { s[1].turn = 2; }},
      {"more losses than disks", [](auto& s) { s[1].battlelost[0] = 9; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<KeptShot> shots = good;
    c.spoil(shots);
    Match second;
    second.setState(first.state());
    EXPECT_FALSE(second.takeKeptShots(shots));
    EXPECT_FALSE(second.canTakeBack());
    EXPECT_FALSE(second.canWatchAgain());
  }
}

}  // namespace
