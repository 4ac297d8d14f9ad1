// A seeded game replays exactly: a scripted game ends in a pinned state, and
// two games played at once on two threads end as each does alone.
//
// kScriptedGameHash changes only when the rules, the computer players or the
// generator change what a seeded game does; a commit that changes it says why.
#include <gtest/gtest.h>

#include <limits>
#include <thread>

#include "match/match.h"
#include "match_watch.h"

namespace {

// The desktop's physics in x86-64's 80-bit long double; the WebAssembly
// build's in double (see Real), whose game, as exactly replayed, takes other
// last bits and so ends in a state of its own.
constexpr std::uint64_t kScriptedGameHash =
    std::numeric_limits<Real>::digits == 64 ? 0x8d44e7d70194ebe9ULL : 0x12c863e77be67369ULL;

struct ScriptedGame {
  std::uint64_t hash = 0;
  int shots = 0;
  int battlesEnded = 0;
};

// Side 0 is a person who shoots its lowest disk on the board straight at the
// opponent's lowest, from 40 px; side 1 is the computer, its level changing
// every turn; every shot is bent by random factor 8. A match that ends starts
// again as the game starts one, the computer at level 0 until the person shoots.
ScriptedGame playScriptedGame(std::uint64_t seed) {
  Match match;
  MatchOptions options;
  options.comp[1] = true;
  options.rndfactor = 8;
  match.generator().replayFrom(seed);
  match.generator().randomize();
  match.start(options);
  const MatchState& state = match.state();
  const int levels[] = {-1, -2, 0, -3, 1, -4};
  int computerLevel = 0;
  ScriptedGame game;
  MatchWatch watch;
  for (long ticks = 0; ticks < 2'000'000 && (game.shots < 60 || game.battlesEnded == 0); ++ticks) {
    if (state.moving) {
      const bool rested = match.tick();
      watch.afterTick(state);
      if (!rested) continue;
      if (state.outcome.kind == MatchOutcome::kMatchWon) {
        match.generator().randomize();
        match.start(options);
        computerLevel = 0;
      }
      if (state.outcome.kind != MatchOutcome::kGoesOn) {
        ++game.battlesEnded;
      } else if (state.comp[state.turn]) {
        const ShotChoice shot = match.computerChoice(computerLevel, {});
        match.shoot(shot.disk, shot.x, shot.y);
        ++game.shots;
      }
      continue;
    }
    int own = 1, target = 9;
    while (!state.disks[own].alive) ++own;
    while (!state.disks[target].alive) ++target;
    const TShar& s = state.disks[own];
    const TShar& t = state.disks[target];
    const Real d = s.distto(t.x, t.y);
    computerLevel = levels[game.shots % 6];
    if (const int pressed = match.diskAt(static_cast<int>(s.x), static_cast<int>(s.y))) {
      match.shoot(pressed, static_cast<int>(s.x - (t.x - s.x) / d * 40), static_cast<int>(s.y - (t.y - s.y) / d * 40));
    }
    ++game.shots;
  }
  game.hash = match.stateHash();
  return game;
}

TEST(Determinism, AScriptedGameEndsInItsPinnedState) {
  const ScriptedGame game = playScriptedGame(2026);
  EXPECT_GE(game.shots, 60);
  EXPECT_GE(game.battlesEnded, 1);
  EXPECT_EQ(game.hash, kScriptedGameHash) << std::hex << game.hash;
}

TEST(Determinism, TwoGamesOnTwoThreadsEndAsEachDoesAlone) {
  const ScriptedGame aloneA = playScriptedGame(7);
  const ScriptedGame aloneB = playScriptedGame(8);
  ASSERT_NE(aloneA.hash, aloneB.hash);
  ScriptedGame togetherA, togetherB;
  std::thread a([&] { togetherA = playScriptedGame(7); });
  std::thread b([&] { togetherB = playScriptedGame(8); });
  a.join();
  b.join();
  EXPECT_EQ(togetherA.hash, aloneA.hash);
  EXPECT_EQ(togetherB.hash, aloneB.hash);
}

}  // namespace
