#include "cli/ladder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <utility>

namespace {

constexpr long double kZ95 = 1.959963984540054L;
constexpr long double kEloPerNatural = 400 / std::numbers::ln10_v<long double>;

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

}  // namespace

Ladder fitLadder(const std::vector<ArenaRun>& runs) {
  Ladder ladder;
  ladder.rnd = runs.at(0).rnd;
  // Every pair pooled over the runs, lower level first.
  std::map<std::pair<int, int>, PairResult> pooled;
  for (const ArenaRun& run : runs) {
    if (run.rnd != ladder.rnd) {
      throw InputError("random factors " + std::to_string(ladder.rnd) + " and " + std::to_string(run.rnd) +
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
  std::vector<int> levels;
  for (const auto& [key, p] : pooled) {
    levels.push_back(key.first);
    levels.push_back(key.second);
  }
  std::sort(levels.begin(), levels.end());
  levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
  const auto anchor = std::find(levels.begin(), levels.end(), 0);
  if (anchor == levels.end()) throw InputError("level 0 is missing: the ladder counts from it");
  auto indexOf = [&](int level) {
    return static_cast<std::size_t>(std::find(levels.begin(), levels.end(), level) - levels.begin());
  };

  // The results the fit counts: finished matches, or each distinct game once
  // where a pair replays its games; and one drawn match for every pair.
  struct Count {
    std::size_t i, j;
    long double wonByI, wonByJ;
  };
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
    counts.push_back({indexOf(key.first), indexOf(key.second), won[0] + 0.5L, won[1] + 0.5L});
  }

  // Newton's method on the log-likelihood in natural units, level 0 held at 0.
  const std::size_t n = levels.size();
  const std::size_t fixed = indexOf(0);
  std::vector<long double> theta(n, 0);
  auto free = [&](std::size_t i) { return i < fixed ? i : i - 1; };
  std::vector<std::vector<long double>> covariance;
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
    const std::vector<long double> step = solve(information, gradient, covariance);
    long double largest = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (i == fixed) continue;
      theta[i] += step[free(i)];
      largest = std::max(largest, std::fabs(step[free(i)]));
    }
    // The log-likelihood is concave and smooth, so Newton's steps shrink fast; the last covariance is at the optimum.
    if (largest < 1e-12L || iteration == 200) break;
  }
  for (std::size_t i = 0; i < n; ++i) {
    LadderLevel l;
    l.level = levels[i];
    l.elo = l.low = l.high = kEloPerNatural * theta[i];
    if (i != fixed) {
      const long double half = kZ95 * kEloPerNatural * std::sqrt(covariance[free(i)][free(i)]);
      l.low = l.elo - half;
      l.high = l.elo + half;
    }
    for (const Count& c : counts) {
      if (c.i == i || c.j == i) {
        l.won += (c.i == i ? c.wonByI : c.wonByJ) - 0.5L;
        l.lost += (c.i == i ? c.wonByJ : c.wonByI) - 0.5L;
      }
    }
    ladder.levels.push_back(l);
  }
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
