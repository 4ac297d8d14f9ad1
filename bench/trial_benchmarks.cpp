// One trial, and whole computer turns, on the shared scenarios.
#include <benchmark/benchmark.h>

#include <ctime>
#include <random>

#include "engine/scenarios.h"
#include "engine/shot_search.h"
#include "engine/trial.h"
#include "random_positions.h"

namespace {

// A 45 px shot of side 1's disk 12 straight up the opening board, into disk 4.
template <std::int32_t (*Trial)(DiskSet&, std::uint8_t, std::int32_t, std::int32_t, std::int32_t)>
void BM_OpeningTrial(benchmark::State& state) {
  const Position opening = openingPosition();
  for (auto _ : state) {
    DiskSet disks = disksOf(opening);
    benchmark::DoNotOptimize(Trial(disks, 1, 12, 210, 415));
  }
}
BENCHMARK_TEMPLATE(BM_OpeningTrial, playTrialLiteral)->Name("trial/opening/literal");
BENCHMARK_TEMPLATE(BM_OpeningTrial, playTrial)->Name("trial/opening/fast");

// Level 5's inner loop: the same shot fired with its speed and direction, as
// the master fires every direction of its sweep.
void BM_OpeningShot(benchmark::State& state) {
  const Position opening = openingPosition();
  const DiskSet start = disksOf(opening);
  const Polar aim = topolar(start[12].x - 210, start[12].y - 415);
  for (auto _ : state) {
    DiskSet disks = start;
    benchmark::DoNotOptimize(playShot(disks, 12, aim.length / 10, aim.angle));
  }
}
BENCHMARK(BM_OpeningShot)->Name("shot/opening/by speed and direction");

// A whole turn at a level from a scenario, with the fast or the literal trial;
// level 5 with every shot bent at random factor `rnd`.
void BM_Turn(benchmark::State& state, int level, const Scenario* scenario, TrialForm trials, int rnd) {
  SearchOptions options;
  options.trials = trials;
  options.rules.rndfactor = rnd;
  long tried = 0;
  const std::clock_t cpuStart = std::clock();  // the process's processor time, all threads
  for (auto _ : state) {
    Generator random;
    tried += chooseShot(scenario->position, level, random, options).trials;
  }
  const double cpuSeconds = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
  state.counters["cpu ms/turn"] = benchmark::Counter(1000 * cpuSeconds / static_cast<double>(state.iterations()));
  state.counters["trials/turn"] = benchmark::Counter(static_cast<double>(tried) / state.iterations());
  state.counters["trials/s"] = benchmark::Counter(static_cast<double>(tried), benchmark::Counter::kIsRate);
}

const bool registered = [] {
  for (const Scenario& s : scenarios()) {
    for (int level : {4, -4}) {
      for (bool literal : {false, true}) {
        const std::string name =
            "turn/level " + std::to_string(level) + "/" + s.name + (literal ? "/literal" : "/fast");
        // Wall-clock time: the fast turn spreads its trials over the cores.
        benchmark::RegisterBenchmark(name.c_str(), BM_Turn, level, &s, literal ? TrialForm::kLiteral : TrialForm::kFast,
                                     0)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
      }
    }
    for (int rnd : {0, 2, 8}) {
      const std::string name = "turn/level 5/" + s.name + "/rnd " + std::to_string(rnd);
      benchmark::RegisterBenchmark(name.c_str(), BM_Turn, kMasterLevel, &s, TrialForm::kFast, rnd)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
  }
  return true;
}();

}  // namespace

namespace {

// The fast trial against the literal one on 10,000 random candidates; fails on
// the first score that differs.
void BM_RandomPairsAgree(benchmark::State& state) {
  for (auto _ : state) {
    std::mt19937_64 gen(7);
    long checked = 0;
    for (int position = 0; position < 2000; ++position) {
      DiskSet start;
      randomPosition(gen, start);
      for (int shot = 0; shot < 5; ++shot, ++checked) {
        const RandomCandidate c = randomCandidate(gen, start);
        DiskSet literal = start, fast = start;
        if (playTrial(fast, c.turn, c.n, c.X, c.Y) != playTrialLiteral(literal, c.turn, c.n, c.X, c.Y)) {
          state.SkipWithError("the fast trial scored a candidate differently");
          return;
        }
      }
    }
    state.counters["pairs"] = static_cast<double>(checked);
  }
}
BENCHMARK(BM_RandomPairsAgree)->Name("check/random pairs agree")->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
