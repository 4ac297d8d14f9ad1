/*
 * Draws come from a 64-bit counter that steps by kGamma and is scrambled by mix(). Replay seeds
 * use the same scheme on a counter of their own, so any one can be computed directly.
 */
#include "engine/random.h"

#include <chrono>

namespace {

constexpr std::uint64_t kGamma = 0x9E3779B97F4A7C15ULL;

// splitmix64: small, fast, passes the usual statistical batteries, and gives
// the same sequence on every machine.
std::uint64_t mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

std::uint64_t next(std::uint64_t& state) { return mix(state += kGamma); }

}  // namespace

int Generator::Random(int n) {
  ++draws_;
  const std::uint64_t bits = next(state_) >> 32;
  if (n <= 0) return 0;
  // Scales 32 bits to the range without dividing: bits = 0x80000000 and n = 8 give 4.
  return static_cast<int>((bits * static_cast<std::uint64_t>(n)) >> 32);
}

void Generator::randomize() {
  if (replay_) {
    seed(next(*replay_));
    return;
  }
  seed(static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
       static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
}

void Generator::replayFrom(std::uint64_t base, std::uint64_t index) { replay_ = base + index * kGamma; }

std::uint64_t Generator::replaySeed(std::uint64_t base, std::uint64_t index) {
  // The + 1 matches next(), which steps before it mixes.
  return mix(base + (index + 1) * kGamma);
}
