// The levels as a player meets them: every level once in each order of
// strength, the climb from the weakest to the master, and the pupils' aim,
// which errs by the game's generator and replays with it.
#include "engine/levels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "engine/scenarios.h"
#include "engine/shot_search.h"

namespace {

TEST(Levels, EachOrderHoldsEveryLevelOnceFromTheMasterDownToTheRandomShooter) {
  for (int rnd = 0; rnd <= 8; ++rnd) {
    const std::span<const int> order = levelsByStrength(rnd);
    std::set<int> seen(order.begin(), order.end());
    EXPECT_EQ(seen.size(), order.size()) << rnd;
    EXPECT_EQ(static_cast<int>(order.size()), kHighestLevel - kLowestLevel + 1) << rnd;
    EXPECT_EQ(*seen.begin(), kLowestLevel) << rnd;
    EXPECT_EQ(*seen.rbegin(), kHighestLevel) << rnd;
    EXPECT_EQ(order.front(), kMasterLevel) << rnd;
    EXPECT_EQ(order.back(), 0) << rnd;
    for (int level = kLowestLevel; level <= kHighestLevel; ++level) {
      EXPECT_EQ(order[static_cast<std::size_t>(strengthPlace(level, rnd) - 1)], level) << rnd;
      EXPECT_STRNE(levelName(level), "") << level;
    }
  }
}

TEST(Levels, ClimbingFromTheRandomShooterMeetsEveryLevelUpToTheMaster) {
  for (const int rnd : {0, 2, 4, 8}) {
    std::vector<int> climbed{0};
    while (const std::optional<int> next = nextLevelUp(climbed.back(), rnd)) climbed.push_back(*next);
    std::reverse(climbed.begin(), climbed.end());
    const std::span<const int> order = levelsByStrength(rnd);
    EXPECT_TRUE(std::equal(climbed.begin(), climbed.end(), order.begin(), order.end())) << rnd;
  }
  // Between measured random factors the nearest one orders the levels, halfway the larger.
  for (const auto& [rnd, measured] : std::vector<std::pair<int, int>>{{1, 2}, {3, 4}, {5, 4}, {6, 8}, {7, 8}}) {
    const std::span<const int> a = levelsByStrength(rnd), b = levelsByStrength(measured);
    EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end())) << rnd;
  }
}

// A pupil fires the release point its search found, turned about its disk by
// an error drawn from the game's generator: one number a shot, the same shot
// from the same seed, and shots that vary from seed to seed even where no
// random factor bends them, each as far from its disk as the others.
TEST(Pupils, AimWithAnErrorDrawnFromTheGamesGenerator) {
  const Position& p = openingPosition();
  for (int level = kMasterLevel + 1; level <= kHighestLevel; ++level) {
    std::set<std::pair<int, int>> releases;
    std::set<int> disks;
    std::set<long> lengths;
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
      Generator a, b;
      a.seed(seed);
      b.seed(seed);
      const ShotChoice shot = chooseShot(p, level, a);
      EXPECT_EQ(a.draws(), 1u) << level;
      EXPECT_EQ(chooseShot(p, level, b), shot) << level;
      releases.insert({shot.x, shot.y});
      disks.insert(shot.disk);
      const DiskState& d = p.disks[shot.disk];
      lengths.insert(std::lrint(std::hypot(d.x - shot.x, d.y - shot.y)));
    }
    EXPECT_GT(releases.size(), 1u) << level;
    EXPECT_EQ(disks.size(), 1u) << level;
    EXPECT_LE(lengths.size(), 2u) << level;  // the whole-pixel release point rounds the length a little
  }
}

}  // namespace
