// Levels -3 and -4: release points on two circles around every own disk,
// fanned around the line to every opponent disk.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/shot_search.h"

namespace {

// Release points of one pair already tried. Centres on the board lie within
// 65..395 and release points at most 60 px from them, so every point lies in
// 5..455; the table covers 0..511 on both axes, and a point outside it (only
// from a disk placed off the board) is simply tried again, which gives the
// same score and so the same choice.
class TriedPoints {
 public:
  static constexpr int kSide = 512;
  // Forgets every point. The table is shared by the calls of a thread and
  // stamped with the pair it belongs to, so forgetting costs nothing.
  void clear() {
    if (++pair_ == 0) {
      std::fill(stamps_.begin(), stamps_.end(), 0u);
      pair_ = 1;
    }
  }
  // Marks (X, Y) and tells whether it was marked before.
  bool markTried(int X, int Y) {
    if (X < 0 || Y < 0 || X >= kSide || Y >= kSide) return false;
    std::uint32_t& stamp = stamps_[static_cast<std::size_t>(X) * kSide + static_cast<std::size_t>(Y)];
    const bool before = stamp == pair_;
    stamp = pair_;
    return before;
  }

 private:
  std::vector<std::uint32_t> stamps_ = std::vector<std::uint32_t>(kSide * kSide, 0u);
  std::uint32_t pair_ = 0;
};

constexpr int kEarlyStopOdds = 300;  // one chance in 300 per draw
constexpr int kMostSteps = 1000000;  // offset steps; reached only by centres less than 0.0012 px apart

}  // namespace

ShotChoice gridSearch(const Position& position, int level, Generator& random, const SearchOptions& options) {
  const DiskSet disks = disksOf(position);
  std::int32_t bestScore = -16;
  const bool earlyStop = level == -3;
  ShotChoice best;
  thread_local TriedPoints tried;
  // One own disk's candidates over all its targets, in the order they are
  // taken, and where among them the early-stop draws come.
  thread_local std::vector<TrialCandidate> candidates;
  thread_local std::vector<std::int32_t> scores;
  thread_local std::vector<std::size_t> drawsBefore;
  const int own = 8 * position.turn;
  const int other = 8 * (1 - position.turn);
  for (int i = own + 1; i <= own + 8; ++i) {
    if (!disks[i].alive) continue;
    const TShar& s = disks[i];
    candidates.clear();
    drawsBefore.clear();
    for (int j = other + 1; j <= other + 8; ++j) {
      if (!disks[j].alive) continue;
      tried.clear();
      const TShar& t = disks[j];
      const Polar towards = topolar(t.x - s.x, t.y - s.y);
      for (int k = 1; k <= 2; ++k) {
        const Real release = 30 * k;  // pixels
        auto addCandidate = [&](Real angle) {
          const Delta off = todelta(release, angle);
          const int X = static_cast<int>(std::lrint(s.x - off.dx));
          const int Y = static_cast<int>(std::lrint(s.y - off.dy));
          if (!tried.markTried(X, Y)) candidates.push_back({i, X, Y});
        };
        // One step of l is an arc of one pixel on the circle; the widest offset
        // spans about two disk radii at the target's distance.
        // Disks lying almost on one another would ask for endless repeats of the same points.
        const Real steps = 600 * k / towards.length;
        const int n = steps < kMostSteps ? static_cast<int>(steps) : kMostSteps;
        for (int l = 0; l <= n; ++l) {
          addCandidate(towards.angle + l / static_cast<Real>(30 * k));
          if (l > 0) addCandidate(towards.angle - l / static_cast<Real>(30 * k));
          if (l == 0 && earlyStop) drawsBefore.push_back(candidates.size());
        }
      }
    }
    // The disk's trials all run at once; their outcomes and the draws are then taken in order.
    scoreCandidates(disks, position.turn, candidates, scores, options.trials, options.allCores);
    std::size_t draw = 0;
    for (std::size_t c = 0; c <= candidates.size(); ++c) {
      for (; draw < drawsBefore.size() && drawsBefore[draw] == c; ++draw) {
        if (random.Random(kEarlyStopOdds) == 0) return best;
      }
      if (c == candidates.size()) break;
      if (options.watch) options.watch(candidates[c]);
      ++best.trials;
      if (scores[c] > bestScore) {
        bestScore = scores[c];
        best.disk = i;
        best.x = candidates[c].X;
        best.y = candidates[c].Y;
      }
    }
    if (options.progress) options.progress(i - own);
  }
  return best;
}
