// A game's own pseudo-random generator: nothing is shared between games, so
// games can run side by side on threads and a seeded game replays exactly.
#pragma once

#include <cstdint>
#include <optional>

class Generator {
 public:
  // A uniform integer from 0 to n - 1; 0 when n is 0 or below (a number is drawn all the same).
  int Random(int n);

  // Seeds the generator now.
  void seed(std::uint64_t seed) { state_ = seed; }

  // Seeds the generator from the clock, or, after replayFrom(), from the next
  // seed of the replay sequence, so that a whole run of matches plays again.
  void randomize();

  // Makes every later randomize() take its seed from the sequence started by
  // `base`, the next one being seed number `index`.
  void replayFrom(std::uint64_t base, std::uint64_t index = 0);

  // Seed number `index` (0, 1, ...) of the replay sequence started by `base`:
  // what the randomize() calls after replayFrom(base) seed the generator with, in turn.
  static std::uint64_t replaySeed(std::uint64_t base, std::uint64_t index);

  // How many numbers Random() has drawn since the generator was made.
  std::uint64_t draws() const { return draws_; }

  // Everything that decides the numbers to come, to put back later.
  struct State {
    std::uint64_t state = 1;
    std::uint64_t draws = 0;
    std::optional<std::uint64_t> replay;
    bool operator==(const State&) const = default;
  };
  State saved() const { return {state_, draws_, replay_}; }
  void restore(const State& s) {
    state_ = s.state;
    draws_ = s.draws;
    replay_ = s.replay;
  }

 private:
  std::uint64_t state_ = 1;
  std::uint64_t draws_ = 0;
  std::optional<std::uint64_t> replay_;
};
