// Levels -1 and -2: aim at the opponent disk nearest to one of the own disks.
#include <cmath>

#include "engine/shot_search.h"

namespace {

constexpr Real kFarther = 623.0;  // pixels: more than any two centres on the board lie apart

struct NearestPair {
  int own = 0, target = 0;
  Real distance = kFarther;
};

// The own and the opponent disk that lie nearest, the first such pair in
// order; reports every own disk on the board as done.
NearestPair nearestPair(const DiskSet& disks, std::uint8_t turn, const SearchOptions& options) {
  NearestPair best;
  const int own = 8 * turn;
  const int other = 8 * (1 - turn);
  for (int i = own + 1; i <= own + 8; ++i) {
    if (!disks[i].alive) continue;
    for (int j = other + 1; j <= other + 8; ++j) {
      if (!disks[j].alive) continue;
      const Real d = disks[i].distto(disks[j].x, disks[j].y);
      if (d < best.distance) best = {i, j, d};
    }
    if (options.progress) options.progress(i - own);
  }
  return best;
}

// The nearest whole pixel, ties to even.
int nearestWhole(Real v) { return static_cast<int>(std::lrint(v)); }

}  // namespace

ShotChoice nearestAim(const Position& position, const SearchOptions& options) {
  const DiskSet disks = disksOf(position);
  const NearestPair pair = nearestPair(disks, position.turn, options);
  const TShar& s = disks[pair.own];
  const TShar& t = disks[pair.target];
  const Real d = pair.distance;
  // 50 px from the own disk, on the side away from the target.
  return {pair.own, nearestWhole(s.x - ((t.x - s.x) / d) * 50.0), nearestWhole(s.y - ((t.y - s.y) / d) * 50.0), 0};
}

ShotChoice nearestFan(const Position& position, const SearchOptions& options) {
  const DiskSet disks = disksOf(position);
  const NearestPair pair = nearestPair(disks, position.turn, options);
  const TShar& s = disks[pair.own];
  const TShar& t = disks[pair.target];
  const Real d = pair.distance;
  const Real theta = topolar(t.x - s.x, t.y - s.y).angle;
  std::vector<TrialCandidate> candidates;
  auto add = [&](Real angle, Real release) {
    const Delta off = todelta(release, angle);
    candidates.push_back({pair.own, nearestWhole(s.x - off.dx), nearestWhole(s.y - off.dy)});
  };
  // Offsets of 2k / d radians shift the aim by 2k pixels at the target.
  for (int k = 0; k <= 10; ++k) {
    add(theta + 2 * k / d, 70.0);
    add(theta - 2 * k / d, 55.0);
  }
  std::vector<std::int32_t> scores;
  scoreCandidates(disks, position.turn, candidates, scores, options.trials, options.allCores);
  std::int32_t bestScore = -16;
  ShotChoice choice{pair.own, 0, 0, 0};
  for (std::size_t k = 0; k < candidates.size(); ++k) {
    if (options.watch) options.watch(candidates[k]);
    ++choice.trials;
    if (scores[k] > bestScore) {
      bestScore = scores[k];
      choice.x = candidates[k].X;
      choice.y = candidates[k].Y;
    }
  }
  return choice;
}
