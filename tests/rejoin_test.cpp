// A network game's rejoining, on the player's side that every front end shares.
#include <gtest/gtest.h>

#include <vector>

#include "play/play.h"

namespace {

// The attempts a dropped guest makes over its minute when no attempt is ever
// welcomed, with the jitter fixed at `jitter`, seen every 100 ms.
std::vector<std::int64_t> attemptsUnanswered(double jitter, std::int64_t* gaveUpAt = nullptr) {
  play::Rejoining rejoining([jitter] { return jitter; });
  std::vector<std::int64_t> attempts;
  rejoining.dropped(1000);
  for (std::int64_t now = 1000; now <= 1000 + 2 * play::kRejoinForMs; now += 100) {
    const play::Rejoining::Step step = rejoining.due(now);
    if (step == play::Rejoining::Step::kAttempt) attempts.push_back(now - 1000);
    if (step == play::Rejoining::Step::kGiveUp) {
      if (gaveUpAt) *gaveUpAt = now - 1000;
      break;
    }
  }
  return attempts;
}

TEST(RejoinSchedule, BacksOffFromTwoSecondsDoublingWithinTheMinute) {
  std::int64_t gaveUpAt = -1;
  // At once, then 2, 4, 8 and 16 s later, 16 s the longest wait.
  EXPECT_EQ(attemptsUnanswered(0.0, &gaveUpAt), (std::vector<std::int64_t>{0, 2000, 6000, 14000, 30000, 46000}));
  EXPECT_EQ(gaveUpAt, play::kRejoinForMs);
  // The jitter lengthens each wait by up to half; the minute still ends the rejoining.
  EXPECT_EQ(attemptsUnanswered(0.5, &gaveUpAt), (std::vector<std::int64_t>{0, 2500, 7500, 17500, 37500, 57500}));
  EXPECT_EQ(gaveUpAt, play::kRejoinForMs);
}

TEST(RejoinSchedule, AWelcomeThatDropsAtOnceKeepsTheMinuteAndTheWaits) {
  play::Rejoining rejoining([] { return 0.0; });
  rejoining.dropped(0);
  ASSERT_EQ(rejoining.due(0), play::Rejoining::Step::kAttempt);
  // Welcomed, and dropped again a moment later: the next attempt waits its 2 s.
  rejoining.welcomed(100);
  rejoining.timePassed(200);
  rejoining.dropped(200);
  EXPECT_EQ(rejoining.due(1900), play::Rejoining::Step::kWait);
  EXPECT_EQ(rejoining.due(2000), play::Rejoining::Step::kAttempt);
  // A host that always does so is given up a minute after the first drop.
  for (std::int64_t now = 2100; now < play::kRejoinForMs; now += 100) {
    rejoining.welcomed(now);
    rejoining.dropped(now);
    ASSERT_NE(rejoining.due(now), play::Rejoining::Step::kGiveUp) << now;
  }
  rejoining.welcomed(play::kRejoinForMs - 50);
  rejoining.dropped(play::kRejoinForMs - 50);
  EXPECT_EQ(rejoining.due(play::kRejoinForMs), play::Rejoining::Step::kGiveUp);
}

TEST(RejoinSchedule, AConnectionHeldTenSecondsEndsTheRejoining) {
  play::Rejoining rejoining([] { return 0.0; });
  rejoining.dropped(0);
  rejoining.due(0);
  rejoining.welcomed(50000);
  rejoining.timePassed(50000 + play::kRejoinHeldAfterMs - 1);
  EXPECT_TRUE(rejoining.active());
  rejoining.timePassed(50000 + play::kRejoinHeldAfterMs);
  EXPECT_FALSE(rejoining.active());
  // The next drop starts a minute of its own, with an attempt at once.
  rejoining.dropped(70000);
  EXPECT_EQ(rejoining.due(70000), play::Rejoining::Step::kAttempt);
  EXPECT_EQ(rejoining.due(70000 + play::kRejoinForMs - 1), play::Rejoining::Step::kAttempt);
  EXPECT_EQ(rejoining.due(70000 + play::kRejoinForMs), play::Rejoining::Step::kGiveUp);
}

}  // namespace
