#include "cli/bench.h"

#include <chrono>
#include <cstdio>

#include "cli/engine.h"
#include "computer/scenarios.h"
#include "match/random.h"

namespace {

constexpr std::uint64_t kBenchSeed = 20240601;  // any fixed number; changing it changes the signature

// FNV-1a, 64 bits: order-sensitive and plain enough to recompute by hand.
void mixInto(std::uint64_t& hash, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  for (int byte = 0; byte < 4; ++byte) {
    hash ^= (bits >> (8 * byte)) & 0xFF;
    hash *= 0x100000001B3ULL;
  }
}

}  // namespace

const std::vector<int>& benchLevels() {
  static const std::vector<int> levels{-4, -3, -2, -1, 0, 1, 2, 3, 4};
  return levels;
}

BenchResult runBench(const std::vector<int>& levels) {
  BenchResult result;
  result.checksum = 0xCBF29CE484222325ULL;
  const auto form = startToolForm(kBenchSeed);
  long trials = 0;
  form->onTrial = [&](std::int32_t, std::int32_t, std::int32_t) { ++trials; };
  form->onShot = [&](std::int32_t n, std::int32_t X, std::int32_t Y) {
    mixInto(result.checksum, n);
    mixInto(result.checksum, X);
    mixInto(result.checksum, Y);
  };
  for (int level : levels) {
    BenchLevel entry{level, 0, 0};
    for (const Scenario& scenario : scenarios()) {
      applyPosition(*form, scenario.position);
      form->Timer1.setEnabled(false);
      form->comp[scenario.position.turn] = true;
      form->skill[scenario.position.turn] = static_cast<std::int8_t>(level);
      RandSeed(kBenchSeed);
      trials = 0;
      const auto start = std::chrono::steady_clock::now();
      form->compturn();
      entry.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      entry.trials += trials;
    }
    result.trials += entry.trials;
    result.levels.push_back(entry);
  }
  return result;
}

void printBench(std::ostream& out, const BenchResult& result) {
  char line[96];
  out << "level    trials   seconds   trials/s\n";
  double seconds = 0;
  for (const BenchLevel& l : result.levels) {
    std::snprintf(line, sizeof line, "%5d %9ld %9.3f %10.0f\n", l.level, l.trials, l.seconds,
                  l.seconds > 0 ? l.trials / l.seconds : 0.0);
    out << line;
    seconds += l.seconds;
  }
  std::snprintf(line, sizeof line, "total %9ld %9.3f\n", result.trials, seconds);
  out << line;
  std::snprintf(line, sizeof line, "signature: %ld trials, checksum %016llx\n", result.trials,
                static_cast<unsigned long long>(result.checksum));
  out << line;
}
