/*
 * Times chooseShot on the shared scenarios and prints the results as tables. The run functions
 * time single calls or whole batches on a steady clock and gather seconds and trial counts.
 * runBench and runMasterBench also feed the chosen shots to a checksum in loop order, so the order
 * of levels, factors and scenarios is part of the signature. The print functions only format what
 * was gathered, except printPupilBench, which times and prints level by level.
 */
#include "cli/bench.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "engine/engine.h"
#include "match/match.h"

namespace {

constexpr std::uint64_t kBenchSeed = 20240601;  // any fixed number; changing it changes the signature

// The shot chosen, into the checksum of a run.
void addChoice(StateHash& checksum, const ShotChoice& choice) {
  // Trials stay out of the checksum: they are summed beside it and printed with it as the other
  // half of the signature.
  checksum.add(choice.disk);
  checksum.add(choice.x);
  checksum.add(choice.y);
}

// Takes its own copy, so sorting leaves the caller's order alone. An even count gives the mean of
// the two middle values: 10, 1, 3, 2 sorts to 1, 2, 3, 10 and yields 2.5. There must be at least
// one value, since the even branch reads the element before the middle.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t half = values.size() / 2;
  return values.size() % 2 == 1 ? values[half] : (values[half - 1] + values[half]) / 2;
}

// Seconds of wall-clock time per turn of the side to move of `position` at
// `level`, over as many turns as fill a twentieth of a second.
double timeTurn(const Position& position, int level, TrialForm trials) {
  SearchOptions options;
  options.trials = trials;
  const auto start = std::chrono::steady_clock::now();
  double seconds = 0;
  int turns = 0;
  // Runs at least once, so the division below never has zero turns. A turn of 0.2 s is timed once;
  // one of 4 ms is repeated 13 times, until 52 ms have passed.
  do {
    // Seeded anew for each repeat, so every turn in the batch starts from the same random state
    // and the mean is over equal work.
    Generator random;
    random.seed(kBenchSeed);
    chooseShot(position, level, random, options);
    ++turns;
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  } while (seconds < 0.05);
  return seconds / turns;
}

}  // namespace

const std::vector<int>& benchLevels() {
  static const std::vector<int> levels{-4, -3, -2, -1, 0, 1, 2, 3, 4};
  return levels;
}

BenchResult runBench(const std::vector<int>& levels) {
  BenchResult result;
  StateHash checksum;
  for (int level : levels) {
    BenchLevel entry{level, 0, 0};
    for (const Scenario& scenario : scenarios()) {
      // A generator per position keeps one turn's draws from shifting the next, so a level's shots
      // do not depend on which levels ran before it.
      Generator random;
      random.seed(kBenchSeed);
      const auto start = std::chrono::steady_clock::now();
      const ShotChoice choice = chooseShot(scenario.position, level, random);
      // The clock is read before the shot is hashed, which keeps the bookkeeping out of the
      // measured time.
      entry.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      entry.trials += choice.trials;
      addChoice(checksum, choice);
    }
    result.trials += entry.trials;
    result.levels.push_back(entry);
  }
  result.checksum = checksum.value();
  return result;
}

void printBench(std::ostream& out, const BenchResult& result) {
  char line[96];
  out << "level    trials   seconds   trials/s\n";
  double seconds = 0;
  for (const BenchLevel& l : result.levels) {
    // A level whose time came out as zero shows a rate of 0 instead of dividing by it.
    std::snprintf(line, sizeof line, "%5d %9ld %9.3f %10.0f\n", l.level, l.trials, l.seconds,
                  l.seconds > 0 ? l.trials / l.seconds : 0.0);
    out << line;
    seconds += l.seconds;
  }
  std::snprintf(line, sizeof line, "total %9ld %9.3f\n", result.trials, seconds);
  out << line;
  // The cast makes the argument match %llx on platforms where std::uint64_t is unsigned long.
  std::snprintf(line, sizeof line, "signature: %ld trials, checksum %016llx\n", result.trials,
                static_cast<unsigned long long>(result.checksum));
  out << line;
}

MasterBench runMasterBench() {
  MasterBench bench;
  StateHash checksum;
  for (int rnd : {0, 2, 8}) {
    for (const Scenario& scenario : scenarios()) {
      SearchOptions options;
      options.rules.rndfactor = rnd;
      Generator random;  // level 5 draws no number
      const auto start = std::chrono::steady_clock::now();
      const ShotChoice choice = chooseShot(scenario.position, kMasterLevel, random, options);
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      // Each turn is kept by itself, not summed per factor, because the median and the worst turn
      // are taken from the single times later.
      bench.turns.push_back({rnd, scenario.name, choice.trials, seconds});
      bench.trials += choice.trials;
      addChoice(checksum, choice);
    }
  }
  bench.checksum = checksum.value();
  return bench;
}

void printMasterBench(std::ostream& out, const MasterBench& bench) {
  char line[96];
  out << "level 5, each side's shots bent at the random factor\n";
  out << "  rnd  position    trials    ms\n";
  std::vector<double> seconds;
  for (const MasterTurn& t : bench.turns) {
    std::snprintf(line, sizeof line, "%5d  %-10s %7ld %6.1f\n", t.rnd, t.position.c_str(), t.trials, 1000 * t.seconds);
    out << line;
    seconds.push_back(t.seconds);
  }
  // Without turns there is no median or maximum to read, so only the headings are printed.
  if (seconds.empty()) return;
  std::snprintf(line, sizeof line, "median turn %.1f ms, worst %.1f ms\n", 1000 * median(seconds),
                1000 * *std::max_element(seconds.begin(), seconds.end()));
  out << line;
  std::snprintf(line, sizeof line, "level 5 signature: %ld trials, checksum %016llx\n", bench.trials,
                static_cast<unsigned long long>(bench.checksum));
  out << line;
}

void printPupilBench(std::ostream& out) {
  char line[96];
  out << "the pupils, levels 6 and up, on the same positions at random factors 0, 2 and 8\n";
  out << "level   median ms   worst ms\n";
  for (int level = kMasterLevel + 1; level <= kHighestLevel; ++level) {
    // One list per level pools all three random factors: with ten positions the median would be
    // over 30 turns, the mean of the 15th and 16th. It needs at least one scenario, as both
    // figures below read an element.
    std::vector<double> seconds;
    for (int rnd : {0, 2, 8}) {
      for (const Scenario& scenario : scenarios()) {
        SearchOptions options;
        options.rules.rndfactor = rnd;
        Generator random;
        const auto start = std::chrono::steady_clock::now();
        chooseShot(scenario.position, level, random, options);
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      }
    }
    std::snprintf(line, sizeof line, "%5d %11.1f %10.1f\n", level, 1000 * median(seconds),
                  1000 * *std::max_element(seconds.begin(), seconds.end()));
    out << line;
  }
}

std::vector<TurnRatio> runTurnRatios(int rounds) {
  std::vector<TurnRatio> ratios;
  std::vector<std::vector<double>> fast, literal;
  for (int round = 0; round < rounds; ++round) {
    // Numbers the level and position pairs within a round. Every round walks the same loops, so k
    // finds the same pair each time: with ten positions, level 4 has 0 to 9 and level -4 has 10 to
    // 19.
    std::size_t k = 0;
    for (int level : {4, -4}) {
      for (const Scenario& scenario : scenarios()) {
        // The first round creates the entry and its two time lists before they are indexed below.
        // The trial count comes from an extra, untimed turn with the same seed timeTurn uses.
        if (round == 0) {
          Generator random;
          random.seed(kBenchSeed);
          ratios.push_back({level, scenario.name, chooseShot(scenario.position, level, random).trials, 0, 0});
          fast.emplace_back();
          literal.emplace_back();
        }
        fast[k].push_back(timeTurn(scenario.position, level, TrialForm::kFast));
        literal[k].push_back(timeTurn(scenario.position, level, TrialForm::kLiteral));
        ++k;
      }
    }
  }
  // With zero rounds no entries exist, so median is not called on an empty list.
  for (std::size_t k = 0; k < ratios.size(); ++k) {
    ratios[k].fastSeconds = median(fast[k]);
    ratios[k].literalSeconds = median(literal[k]);
  }
  return ratios;
}

void printTurnRatios(std::ostream& out, const std::vector<TurnRatio>& ratios, int rounds) {
  char line[128];
  std::snprintf(line, sizeof line, "whole turns, fast against literal trials (times: the median of %d round%s)\n",
                rounds, rounds == 1 ? "" : "s");
  out << line << "level  position    trials    fast ms  literal ms     ratio  fast trials/s\n";
  std::vector<double> each;
  for (const TurnRatio& r : ratios) {
    // Above 1 the fast form wins: 2 ms against 50 ms prints as 25.0x.
    const double ratio = r.literalSeconds / r.fastSeconds;
    each.push_back(ratio);
    std::snprintf(line, sizeof line, "%5d  %-10s %7ld %10.3f %11.1f %8.1fx %14.0f\n", r.level, r.position.c_str(),
                  r.trials, 1000 * r.fastSeconds, 1000 * r.literalSeconds, ratio,
                  static_cast<double>(r.trials) / r.fastSeconds);
    out << line;
  }
  // An empty list ends after the headings, since the median and the least ratio need a value.
  if (each.empty()) return;
  std::snprintf(line, sizeof line, "median ratio %.1fx, least %.1fx\n", median(each),
                *std::min_element(each.begin(), each.end()));
  out << line;
}
