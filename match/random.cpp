/*
 * Draws numbers by stepping one 64-bit state shared by the whole program; seeding replaces that
 * state but leaves the draw count running.
 */
#include "match/random.h"

#include <chrono>
#include <optional>

namespace {

// splitmix64: small, fast, passes the usual statistical batteries, and gives
// the same sequence on every machine.
std::uint64_t mix(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

std::uint64_t generator = 1;
std::optional<std::uint64_t> replaySeeds;
std::uint64_t draws = 0;

}  // namespace

int Random(int n) {
  // The count and the state both advance even when n is 0.
  ++draws;
  const std::uint64_t bits = mix(generator) >> 32;
  if (n <= 0) return 0;
  // For n = 2, bits below 2^31 give 0 and the rest 1.
  return static_cast<int>((bits * static_cast<std::uint64_t>(n)) >> 32);
}

void Randomize() {
  if (replaySeeds) {
    // mix also advances replaySeeds, so successive calls seed differently yet repeatably.
    RandSeed(mix(*replaySeeds));
    return;
  }
  RandSeed(static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
           static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
}

void RandSeed(std::uint64_t seed) { generator = seed; }

void replayRandomize(std::uint64_t base) { replaySeeds = base; }

void clockRandomize() { replaySeeds.reset(); }

std::uint64_t randomDrawCount() { return draws; }
