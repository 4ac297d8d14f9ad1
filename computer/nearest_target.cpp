// Levels -1 and -2: aim at the opponent disk nearest to one of the own disks.
#include <cmath>

#include "form/Unit1.h"

namespace {

constexpr long double kFarther = 623.0L;  // pixels: more than any two centres on the board lie apart

// Sets `selected` to the own disk of the nearest pair and returns the opponent
// disk; the bar steps through the own disks on the board.
int nearestPair(TForm1& form, long double& bestDistance) {
  bestDistance = kFarther;
  int target = 0;
  form.ProgressBar1.setPosition(0);
  const int own = 8 * form.turn;
  const int other = 8 * (1 - form.turn);
  for (int i = own + 1; i <= own + 8; ++i) {
    if (!form.shars[i]->alive) continue;
    for (int j = other + 1; j <= other + 8; ++j) {
      if (!form.shars[j]->alive) continue;
      const long double d = form.shars[i]->distto(form.shars[j]->x, form.shars[j]->y);
      if (d < bestDistance) {
        bestDistance = d;
        form.selected = i;
        target = j;
      }
    }
    form.ProgressBar1.setPosition(i - own);
    form.ProgressBar1.repaint();
  }
  return target;
}

int round(long double v) { return static_cast<int>(std::lrint(v)); }

}  // namespace

void TForm1::coolcomp1() {
  long double d = 0;
  const int target = nearestPair(*this, d);
  ProgressBar1.setPosition(0);
  const TShar& s = *shars[selected];
  const TShar& t = *shars[target];
  // 50 px from the own disk, on the side away from the target.
  const int X = round(s.x - ((t.x - s.x) / d) * 50.0L);
  const int Y = round(s.y - ((t.y - s.y) / d) * 50.0L);
  Image1MouseUp(X, Y);
}

void TForm1::coolcomp2() {
  long double d = 0;
  const int target = nearestPair(*this, d);
  const TShar& s = *shars[selected];
  const TShar& t = *shars[target];
  const long double theta = topolar(t.x - s.x, t.y - s.y).angle;
  std::int32_t bestScore = -16;
  int bestX = 0, bestY = 0;
  auto tryCandidate = [&](long double angle, long double release) {
    const Delta off = todelta(release, angle);
    const int X = round(s.x - off.dx);
    const int Y = round(s.y - off.dy);
    const std::int32_t score = comptest(selected, X, Y);
    if (score > bestScore) {
      bestScore = score;
      bestX = X;
      bestY = Y;
    }
  };
  // Offsets of 2k / d radians shift the aim by 2k pixels at the target.
  for (int k = 0; k <= 10; ++k) {
    tryCandidate(theta + 2 * k / d, 70.0L);
    tryCandidate(theta - 2 * k / d, 55.0L);
  }
  Image1MouseUp(bestX, bestY);
  ProgressBar1.setPosition(0);
}
