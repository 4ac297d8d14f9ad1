// Levels 1 to 4: every own disk tried in 540 directions at three strengths.
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/shot_search.h"

namespace {

constexpr int kEarlyShotOdds = 1000;

// The offsets of the release points from a disk's centre, in the order they
// are tried: ring j released 15j px from the centre, 60j directions a full
// turn round. They are the same for every disk and every turn.
const std::vector<Delta>& releaseOffsets() {
  static const std::vector<Delta> offsets = [] {
    std::vector<Delta> all;
    for (int j = 2; j <= 4; ++j) {
      const Real release = 15 * j;
      for (int f = 1; f <= 60 * j; ++f) {
        const Real a = f * std::numbers::pi_v<Real> / j / 15 / 2;
        all.push_back(todelta(release, a));
      }
    }
    return all;
  }();
  return offsets;
}

}  // namespace

ShotChoice angleSweep(const Position& position, int level, Generator& random, const SearchOptions& options) {
  const DiskSet disks = disksOf(position);
  std::int32_t bestScore = -16;
  ShotChoice best;
  long trials = 0;
  const int own = 8 * position.turn;
  // After a shot that cost the opponent more, lower levels may fire early.
  const int d = position.shotlost[1 - position.turn] - position.shotlost[position.turn];
  thread_local std::vector<TrialCandidate> candidates;
  thread_local std::vector<std::int32_t> scores;
  for (int i = own + 1; i <= own + 8; ++i) {
    const TShar& s = disks[i];
    if (s.alive) {
      candidates.clear();
      for (const Delta& off : releaseOffsets()) {
        candidates.push_back(
            {i, static_cast<int>(std::lrint(s.x - off.dx)), static_cast<int>(std::lrint(s.y - off.dy))});
      }
      // The disk's trials all run at once; their outcomes are then taken in order.
      scoreCandidates(disks, position.turn, candidates, scores, options.trials, options.allCores);
      for (std::size_t k = 0; k < candidates.size(); ++k) {
        if (options.watch) options.watch(candidates[k]);
        ++trials;
        if (scores[k] > bestScore) {
          bestScore = scores[k];
          best = {i, candidates[k].X, candidates[k].Y, 0};
          continue;
        }
        if (d >= 1 && random.Random(kEarlyShotOdds) < 11 - 3 * level) {
          return {i, candidates[k].X, candidates[k].Y, trials};
        }
      }
    }
    if (options.progress) options.progress(i - own);
  }
  best.trials = trials;
  return best;
}
