// A seeded game replays exactly: a scripted game ends in a pinned state, and
// two games played at once on two threads end as each does alone.
//
// kScriptedGameHash changes only when the rules, the computer players or the
// generator change what a seeded game does; a commit that changes it says why.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "form_fixture.h"

namespace {

constexpr std::uint64_t kScriptedGameHash = 0x8d44e7d70194ebe9ULL;

// FNV-1a over the bytes that decide the rest of the game.
class StateHash {
 public:
  void add(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t k = 0; k < size; ++k) {
      hash_ ^= bytes[k];
      hash_ *= 0x100000001B3ULL;
    }
  }
  void add(long double v) { add(&v, 10); }  // the 80 bits, not the padding
  template <class Int>
  void addInt(Int v) {
    const auto wide = static_cast<std::int64_t>(v);
    add(&wide, sizeof wide);
  }
  std::uint64_t value() const { return hash_; }

 private:
  std::uint64_t hash_ = 0xCBF29CE484222325ULL;
};

std::uint64_t hashOf(const TForm1& form) {
  StateHash h;
  for (int i = 1; i <= TForm1::kDisks; ++i) {
    const TShar& d = *form.shars[i];
    h.add(d.x);
    h.add(d.y);
    h.add(d.speed);
    h.add(d.angle);
    h.addInt(d.alive);
  }
  h.addInt(form.turn);
  for (int side = 0; side < 2; ++side) {
    h.addInt(form.shotlost[side]);
    h.addInt(form.battlelost[side]);
    h.addInt(form.row[side]);
  }
  h.addInt(form.generator.draws());
  return h.value();
}

struct ScriptedGame {
  std::uint64_t hash = 0;
  int shots = 0;
  int battlesEnded = 0;
};

// Side 0 is a person who shoots its lowest disk on the board straight at the
// opponent's lowest, from 40 px; side 1 is the computer, its level changing
// every turn; every shot is bent by random factor 8.
ScriptedGame playScriptedGame(std::uint64_t seed) {
  TForm1 form;
  form.useFiles = false;
  form.CheckBox2.checked = true;
  form.TBRnd1.setPosition(8);
  form.generator.replayFrom(seed);
  form.FormCreate();
  const int levels[] = {-1, -2, 0, -3, 1, -4};
  ScriptedGame game;
  bool rested = false;
  form.Timer1.onEnabledChanged = [&](bool on) { rested = rested || !on; };
  for (long ticks = 0; ticks < 2'000'000 && (game.shots < 60 || game.battlesEnded == 0); ++ticks) {
    if (form.Timer1.enabled()) {
      rested = false;
      form.Timer1Timer();
      if (rested && form.outcome.kind != TForm1::TOutcome::kGoesOn) ++game.battlesEnded;
      if (rested && form.Timer1.enabled() && form.outcome.kind == TForm1::TOutcome::kGoesOn) ++game.shots;
      continue;
    }
    int own = 1, target = 9;
    while (!form.shars[own]->alive) ++own;
    while (!form.shars[target]->alive) ++target;
    const TShar& s = *form.shars[own];
    const TShar& t = *form.shars[target];
    const long double d = s.distto(t.x, t.y);
    form.skill[1] = static_cast<std::int8_t>(levels[game.shots % 6]);
    form.Image1MouseDown(static_cast<int>(s.x), static_cast<int>(s.y));
    form.Image1MouseUp(static_cast<int>(s.x - (t.x - s.x) / d * 40), static_cast<int>(s.y - (t.y - s.y) / d * 40));
    ++game.shots;
  }
  game.hash = hashOf(form);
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
