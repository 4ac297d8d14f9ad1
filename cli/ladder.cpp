#include "cli/ladder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

#include "cli/statistics.h"

namespace {

long double logistic(long double x) { return 1 / (1 + std::exp(-x)); }

// Solves a * x = b for a symmetric positive definite a by Gauss-Jordan
// elimination, and leaves the inverse of a in `inverse`.
std::vector<long double> solve(std::vector<std::vector<long double>> a, std::vector<long double> b,
                               std::vector<std::vector<long double>>& inverse) {
  const std::size_t n = b.size();
  inverse.assign(n, std::vector<long double>(n, 0));
  for (std::size_t i = 0; i < n; ++i) inverse[i][i] = 1;
  for (std::size_t c = 0; c < n; ++c) {
    const long double pivot = a[c][c];
    if (!(pivot > 0)) throw InputError("the levels do not all meet through played pairs");
    for (std::size_t k = 0; k < n; ++k) {
      a[c][k] /= pivot;
      inverse[c][k] /= pivot;
    }
    b[c] /= pivot;
    for (std::size_t r = 0; r < n; ++r) {
      if (r == c) continue;
      const long double f = a[r][c];
      for (std::size_t k = 0; k < n; ++k) {
        a[r][k] -= f * a[c][k];
        inverse[r][k] -= f * inverse[c][k];
      }
      b[r] -= f * b[c];
    }
  }
  return b;
}

// Every pair pooled over the runs, by its levels, lower level first.
using PooledPairs = std::map<std::pair<int, int>, PairResult>;

PooledPairs poolPairs(const std::vector<ArenaRun>& runs, int rnd) {
  PooledPairs pooled;
  for (const ArenaRun& run : runs) {
    if (run.rnd != rnd) {
      throw InputError("random factors " + std::to_string(rnd) + " and " + std::to_string(run.rnd) +
                       " make two ladders; fit them one at a time");
    }
    for (PairResult p : run.pairs) {
      if (p.levels[0] > p.levels[1]) {
        std::swap(p.levels[0], p.levels[1]);
        std::swap(p.wins[0], p.wins[1]);
        std::swap(p.battles[0], p.battles[1]);
        std::swap(p.shots[0], p.shots[1]);
        for (auto& [fingerprint, winner] : p.games) winner = winner < 0 ? winner : 1 - winner;
      }
      auto [slot, fresh] = pooled.try_emplace({p.levels[0], p.levels[1]}, p);
      if (!fresh) addMatches(slot->second, p);
    }
  }
  return pooled;
}

// Every level that played, in order; throws InputError without level 0, which the ladder counts from.
std::vector<int> levelsOf(const PooledPairs& pooled) {
  std::vector<int> levels;
  for (const auto& [key, p] : pooled) {
    levels.push_back(key.first);
    levels.push_back(key.second);
  }
  std::sort(levels.begin(), levels.end());
  levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
  if (std::find(levels.begin(), levels.end(), 0) == levels.end()) {
    throw InputError("level 0 is missing: the ladder counts from it");
  }
  return levels;
}

std::size_t indexOf(const std::vector<int>& levels, int level) {
  return static_cast<std::size_t>(std::find(levels.begin(), levels.end(), level) - levels.begin());
}

// The results of a pair of levels, by their index in the ladder.
struct Count {
  std::size_t i, j;
  long double wonByI, wonByJ;
};

// The results the fit counts: finished matches, or each distinct game once
// where a pair replays its games; and one drawn match for every pair. Adds
// the matches, the unfinished ones, the draws and the replaying pairs to `ladder`.
std::vector<Count> countResults(const PooledPairs& pooled, const std::vector<int>& levels, Ladder& ladder) {
  std::vector<Count> counts;
  for (const auto& [key, p] : pooled) {
    ladder.matches += p.matches;
    ladder.unfinished += p.unfinished;
    ladder.draws += p.draws;
    long double won[2] = {static_cast<long double>(p.wins[0]), static_cast<long double>(p.wins[1])};
    if (!p.games.empty()) {
      ReplayedPair r{{p.levels[0], p.levels[1]}, p.matches, static_cast<int>(p.games.size()), 0};
      won[0] = won[1] = 0;
      for (const auto& [fingerprint, winner] : p.games) {
        if (winner < 0) continue;
        ++won[winner];
        ++r.finished;
      }
      ladder.replayed.push_back(r);
    }
    counts.push_back({indexOf(levels, key.first), indexOf(levels, key.second), won[0] + 0.5L, won[1] + 0.5L});
  }
  return counts;
}

// The strength of every level in natural units, and the covariance of those
// not held fixed, indexed without the fixed one.
struct Strengths {
  std::vector<long double> theta;
  std::vector<std::vector<long double>> covariance;
};

// Index `i` among the levels that are not held fixed.
std::size_t freeIndex(std::size_t i, std::size_t fixed) { return i < fixed ? i : i - 1; }

// Newton's method on the log-likelihood in natural units, level number `fixed` held at 0.
Strengths fitStrengths(const std::vector<Count>& counts, std::size_t n, std::size_t fixed) {
  Strengths fit{std::vector<long double>(n, 0), {}};
  std::vector<long double>& theta = fit.theta;
  auto free = [&](std::size_t i) { return freeIndex(i, fixed); };
  for (int iteration = 0;; ++iteration) {
    std::vector<long double> gradient(n - 1, 0);
    std::vector<std::vector<long double>> information(n - 1, std::vector<long double>(n - 1, 0));
    for (const Count& c : counts) {
      const long double games = c.wonByI + c.wonByJ;
      const long double p = logistic(theta[c.i] - theta[c.j]);
      const long double g = c.wonByI - games * p, w = games * p * (1 - p);
      if (c.i != fixed) {
        gradient[free(c.i)] += g;
        information[free(c.i)][free(c.i)] += w;
      }
      if (c.j != fixed) {
        gradient[free(c.j)] -= g;
        information[free(c.j)][free(c.j)] += w;
      }
      if (c.i != fixed && c.j != fixed) {
        information[free(c.i)][free(c.j)] -= w;
        information[free(c.j)][free(c.i)] -= w;
      }
    }
    const std::vector<long double> step = solve(information, gradient, fit.covariance);
    long double largest = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (i == fixed) continue;
      theta[i] += step[free(i)];
      largest = std::max(largest, std::fabs(step[free(i)]));
    }
    // The log-likelihood is concave and smooth, so Newton's steps shrink fast; the last covariance is at the optimum.
    if (largest < 1e-12L || iteration == 200) break;
  }
  return fit;
}

// Each level's Elo with its 95 % interval, and the results the fit counted for it.
std::vector<LadderLevel> reportLevels(const std::vector<int>& levels, std::size_t fixed, const Strengths& fit,
                                      const std::vector<Count>& counts) {
  std::vector<LadderLevel> report;
  for (std::size_t i = 0; i < levels.size(); ++i) {
    LadderLevel l;
    l.level = levels[i];
    l.elo = l.low = l.high = kEloPerNatural * fit.theta[i];
    if (i != fixed) {
      const std::size_t f = freeIndex(i, fixed);
      const long double half = kZ95 * kEloPerNatural * std::sqrt(fit.covariance[f][f]);
      l.low = l.elo - half;
      l.high = l.elo + half;
    }
    for (const Count& c : counts) {
      if (c.i == i || c.j == i) {
        l.won += (c.i == i ? c.wonByI : c.wonByJ) - 0.5L;
        l.lost += (c.i == i ? c.wonByJ : c.wonByI) - 0.5L;
      }
    }
    report.push_back(l);
  }
  return report;
}

}  // namespace

Ladder fitLadder(const std::vector<ArenaRun>& runs) {
  Ladder ladder;
  ladder.rnd = runs.at(0).rnd;
  const PooledPairs pooled = poolPairs(runs, ladder.rnd);
  const std::vector<int> levels = levelsOf(pooled);
  const std::vector<Count> counts = countResults(pooled, levels, ladder);
  const std::size_t fixed = indexOf(levels, 0);
  ladder.levels = reportLevels(levels, fixed, fitStrengths(counts, levels.size(), fixed), counts);
  return ladder;
}

namespace {

std::string fixed1(long double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%+.0Lf", v + 0.0L);
  return text;
}

}  // namespace

void printLadder(std::ostream& out, const Ladder& ladder) {
  out << "random factor " << ladder.rnd << ": " << ladder.matches << " matches, " << ladder.unfinished
      << " unfinished, " << ladder.draws << " drawn battles\n";
  char line[160];
  std::snprintf(line, sizeof line, "%5s %7s %16s %9s %9s\n", "level", "Elo", "95 % interval", "won", "lost");
  out << line;
  for (const LadderLevel& l : ladder.levels) {
    const std::string interval = l.level == 0 ? "anchor" : fixed1(l.low) + " .. " + fixed1(l.high);
    std::snprintf(line, sizeof line, "%5d %7s %16s %9.0Lf %9.0Lf\n", l.level, fixed1(l.elo).c_str(), interval.c_str(),
                  l.won, l.lost);
    out << line;
  }
  for (const ReplayedPair& r : ladder.replayed) {
    out << "level " << r.levels[0] << " against " << r.levels[1] << " replays its games: " << r.matches << " matches, "
        << r.games << " distinct games, " << r.finished << " finished, each counted once\n";
  }
}

Json ladderJson(const Ladder& ladder) {
  Json levels = Json::array();
  for (const LadderLevel& l : ladder.levels) {
    levels.push_back({{"level", l.level},
                      {"elo", formatReal(l.elo)},
                      {"low", formatReal(l.low)},
                      {"high", formatReal(l.high)},
                      {"won", formatReal(l.won)},
                      {"lost", formatReal(l.lost)}});
  }
  Json replayed = Json::array();
  for (const ReplayedPair& r : ladder.replayed) {
    replayed.push_back(
        {{"levels", {r.levels[0], r.levels[1]}}, {"matches", r.matches}, {"games", r.games}, {"finished", r.finished}});
  }
  return Json{{"rnd", ladder.rnd},     {"matches", ladder.matches}, {"unfinished", ladder.unfinished},
              {"draws", ladder.draws}, {"levels", levels},          {"replayed", replayed}};
}
