// What a player may do now and the match their options start, as every front end shares them.
#include <gtest/gtest.h>

#include "play/play.h"

namespace {

using Network = play::Situation::Network;

// A match between two people in which one has shot and everything rests again.
void playAPersonsShot(Match& match) {
  // The generator is set before the match starts, so whatever the start draws from it is the same
  // in each run.
  match.generator().replayFrom(7);
  match.start(play::localMatch(Settings{}));
  const TShar& disk = match.state().disks[match.state().turn == 0 ? 1 : 9];
  // The release point is 30 pixels above the disk's centre, a drag long enough to make a real
  // shot.
  match.shoot(match.state().turn == 0 ? 1 : 9, toPixel(disk.x), toPixel(disk.y) - 30);
  // The limit keeps a match that never comes to rest from hanging the test; the check after the
  // loop then fails instead.
  for (int tick = 0; tick < 100000 && match.state().moving; ++tick) match.tick();
  EXPECT_FALSE(match.state().moving);
}

TEST(PlayCommands, PracticeOnlyInAGameOfOnesOwnAndNewOnlyOutsideANetworkGame) {
  Match match;
  playAPersonsShot(match);
  // Without a shot to take back, the practice commands could be off for that reason and the cases
  // below would prove nothing.
  ASSERT_TRUE(match.canTakeBack());
  struct Case {
    const char* where;
    play::Situation situation;
    play::Commands expected;  // new, take back, watch again, hint, host, join, leave
  };
  // A situation lists the network role, then whether the computer thinks, then whether a hint is
  // searched. A hint search blocks only another hint, while a thinking computer blocks all the
  // practice commands. A host may still use the host command but not join, and a guest can only
  // leave.
  const Case cases[] = {
      {"on one's own", {}, {true, true, true, true, true, true, false}},
      {"while the computer thinks", {Network::kNone, true, false}, {true, false, false, false, true, true, false}},
      {"while a hint is searched", {Network::kNone, false, true}, {true, true, true, false, true, true, false}},
      {"hosting", {Network::kHosting}, {false, false, false, false, true, false, true}},
      {"a guest", {Network::kGuest}, {false, false, false, false, false, false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    const play::Commands got = play::enabledCommands(match, c.situation);
    EXPECT_EQ(got.newGame, c.expected.newGame);
    EXPECT_EQ(got.takeBack, c.expected.takeBack);
    EXPECT_EQ(got.watchAgain, c.expected.watchAgain);
    EXPECT_EQ(got.hint, c.expected.hint);
    EXPECT_EQ(got.hostNetwork, c.expected.hostNetwork);
    EXPECT_EQ(got.joinNetwork, c.expected.joinNetwork);
    EXPECT_EQ(got.leaveNetwork, c.expected.leaveNetwork);
  }
}

TEST(PlayCommands, APressPicksADiskOnlyAtRestAndOnOnesOwnTurnInANetworkGame) {
  Match match;
  playAPersonsShot(match);
  // Outside a network game the last argument, whether it is one's own turn, does not count; in a
  // network game it decides.
  EXPECT_TRUE(play::mayPickDisk(match, {}, false));
  EXPECT_FALSE(play::mayPickDisk(match, {Network::kNone, true, false}, true));
  EXPECT_TRUE(play::mayPickDisk(match, {Network::kGuest}, true));
  EXPECT_FALSE(play::mayPickDisk(match, {Network::kGuest}, false));
  EXPECT_FALSE(play::mayPickDisk(match, {Network::kHosting}, false));
}

TEST(PlayCommands, TheBarCountsTheDragInStepsOfNinePixelsToTheNearestTiesToEven) {
  struct Case {
    Real centreX;
    int x, y, bar;
  };
  // The bar is the distance from the centre divided by nine and rounded: 4 / 9 gives 0, 5 / 9
  // gives 1 and 55 / 9 gives 6. The centres at 100.5 make exact ties: 4.5 / 9 = 0.5 goes to 0 and
  // 13.5 / 9 = 1.5 goes to 2.
  for (const Case& c : {Case{100, 100, 100, 0}, Case{100, 104, 100, 0}, Case{100, 105, 100, 1}, Case{100, 100, 140, 4},
                        Case{100, 100, 45, 6}, Case{100, 172, 100, 8}, Case{100, 200, 100, 11},
                        Case{100.5, 105, 100, 0}, Case{100.5, 114, 100, 2}}) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    TShar disk;
    disk.x = c.centreX;
    disk.y = 100;
    EXPECT_EQ(play::dragBar(disk, c.x, c.y), c.bar);
  }
}

TEST(MatchSetup, ANetworkMatchKeepsTheOptionsRulesAndSeatsThePlayerOnSideZero) {
  Settings options;
  options.rndfactor = 5;
  options.rndcomponly = true;
  options.randomFirstTurn = false;
  // Side 1 is given a computer at level 12 so that the network match below has something to leave
  // out.
  options.comp = {false, true};
  options.skill = {3, 12};
  const MatchOptions local = play::localMatch(options);
  EXPECT_EQ(local.rndfactor, 5);
  EXPECT_TRUE(local.rndcomponly);
  EXPECT_FALSE(local.randomFirstTurn);
  // The extra parentheses keep the macro from splitting its arguments at the commas inside the
  // braces.
  EXPECT_EQ((std::array{local.comp[0], local.comp[1]}), (std::array{false, true}));
  EXPECT_EQ((std::array{local.skill[0], local.skill[1]}), (std::array<std::int8_t, 2>{3, 12}));

  // Each level differs from the 3 in the options, so a match that took side 0's level from there
  // would fail.
  for (const auto& [computer, level] : {std::pair{true, -4}, std::pair{false, 0}, std::pair{true, 14}}) {
    SCOPED_TRACE(level);
    const MatchOptions hosted = play::networkMatch(options, computer, level);
    EXPECT_EQ(hosted.rndfactor, 5);
    EXPECT_TRUE(hosted.rndcomponly);
    EXPECT_FALSE(hosted.randomFirstTurn);
    EXPECT_EQ(hosted.comp[0], computer);
    EXPECT_EQ(hosted.skill[0], level);
    // Side 1 waits for the other player, who brings their own computer and level.
    EXPECT_FALSE(hosted.comp[1]);
    EXPECT_EQ(hosted.skill[1], 0);
  }
}

}  // namespace
