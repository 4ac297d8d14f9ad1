// Levels 1 to 4: every own disk tried in 540 directions at three strengths.
#include <cmath>
#include <numbers>
#include <vector>

#include "computer/candidate_scores.h"
#include "match/random.h"
#include "form/Unit1.h"

namespace {

constexpr int kEarlyShotOdds = 1000;

// The offsets of the release points from a disk's centre, in the order they
// are tried: ring j released 15j px from the centre, 60j directions a full
// turn round. They are the same for every disk and every turn.
const std::vector<Delta>& releaseOffsets() {
  static const std::vector<Delta> offsets = [] {
    std::vector<Delta> all;
    for (int j = 2; j <= 4; ++j) {
      const long double release = 15 * j;
      for (int f = 1; f <= 60 * j; ++f) {
        const long double a = f * std::numbers::pi_v<long double> / j / 15 / 2;
        all.push_back(todelta(release, a));
      }
    }
    return all;
  }();
  return offsets;
}

}  // namespace

void TForm1::fuckingcoolcomp(std::int8_t level) {
  ProgressBar1.visible = true;
  ProgressBar1.setPosition(0);
  ProgressBar1.repaint();
  std::int32_t bestScore = -16;
  int bestDisk = 0, bestX = 0, bestY = 0;
  const int own = 8 * turn;
  thread_local std::vector<TrialCandidate> candidates;
  thread_local std::vector<std::int32_t> scores;
  for (int i = own + 1; i <= own + 8; ++i) {
    const TShar& s = *shars[i];
    if (s.alive) {
      candidates.clear();
      for (const Delta& off : releaseOffsets()) {
        candidates.push_back(
            {i, static_cast<int>(std::lrint(s.x - off.dx)), static_cast<int>(std::lrint(s.y - off.dy))});
      }
      // The disk's trials all run at once; their outcomes are then taken in order.
      scoreCandidates(*this, candidates, scores);
      for (std::size_t k = 0; k < candidates.size(); ++k) {
        const auto [n, X, Y] = candidates[k];
        if (onTrial) onTrial(n, X, Y);
        const std::int32_t score = scores[k];
        if (score > bestScore) {
          bestScore = score;
          bestDisk = i;
          bestX = X;
          bestY = Y;
          continue;
        }
        // After a shot that cost the opponent more, lower levels may fire early.
        const int d = shotlost[1 - turn] - shotlost[turn];
        if (d >= 1 && Random(kEarlyShotOdds) < 11 - 3 * level) {
          selected = i;
          Image1MouseUp(X, Y);
          ProgressBar1.setPosition(0);
          return;
        }
      }
    }
    ProgressBar1.setPosition(i - own);
    ProgressBar1.repaint();
  }
  ProgressBar1.setPosition(0);
  selected = bestDisk;
  Image1MouseUp(bestX, bestY);
}
