// Watches a match played tick by tick for the rules that bring it to its end,
// as the arena does: a broken one fails the test at once, saying which,
// instead of letting the match play for ever.
#pragma once

#include <string>

#include "cli/arena.h"

class MatchWatch {
 public:
  // After every tick; throws BrokenMatch.
  void afterTick(const MatchState& state) {
    if (state.shotSteps < stepsBefore_ && ++shotsOfTheBattle_ > kMostShotsOfABattle) {
      throw BrokenMatch("a battle has not ended after " + std::to_string(kMostShotsOfABattle) + " shots");
    }
    stepsBefore_ = state.shotSteps;
    if (state.outcome.kind == MatchOutcome::kDrawnBattle || state.outcome.kind == MatchOutcome::kBattleWon) {
      checkRest(state);
      shotsOfTheBattle_ = 0;
    }
  }

 private:
  int stepsBefore_ = 0;
  int shotsOfTheBattle_ = 0;
};
