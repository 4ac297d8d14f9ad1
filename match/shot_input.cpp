// Picking a disk, showing the drag, and the shot operation.
#include <cmath>
#include <numbers>

#include "form/Unit1.h"

namespace {

constexpr long double kPickRadius = 10.0L;     // pixels; strictly nearer picks
constexpr long double kBarDivisor = 9.0L;      // drag pixels per bar step
constexpr long double kLengthCap = 72.0L;      // pixels of drag that still add strength
constexpr long double kSpeedDivisor = 10.0L;   // drag pixels per pixel-per-tick of speed
constexpr long double kSpreadDivisor = 10.0L;  // drag pixels per possible deviation value
constexpr long double kCentreDivisor = 20.0L;  // centres the deviation values on zero
constexpr long double kDeviationDivisor = 300.0L;

}  // namespace

void TForm1::Image1MouseDown(int X, int Y) {
  if (practice.boardPressed(*this)) return;
  if (Timer1.enabled()) return;
  for (int i = 1; i <= kDisks; ++i) {
    if (sideOf(i) != turn) continue;
    if (shars[i]->distto(X, Y) < kPickRadius) {
      selected = i;
      return;
    }
  }
}

void TForm1::Image1MouseMove(int X, int Y) {
  if (selected == 0) return;
  ProgressBar1.setPosition(static_cast<int>(std::lrint(shars[selected]->distto(X, Y) / kBarDivisor)));
}

void TForm1::Image1MouseUp(int X, int Y) {
  ProgressBar1.setPosition(0);
  if (selected == 0) return;
  practice.shotFiring(*this);
  TShar& d = *shars[selected];
  const Polar shot = topolar(d.x - X, d.y - Y);
  d.speed = shot.length;
  d.angle = shot.angle;
  if (comp[turn] || !rndcomponly) {
    // The uncapped length widens the deviation of a long drag.
    const long double length = shot.length;
    const int n = static_cast<int>(std::lrint(length / kSpreadDivisor));
    const int r = Random(n);
    d.angle =
        ((r - length / kCentreDivisor) * std::numbers::pi_v<long double> * rndfactor) / kDeviationDivisor + d.angle;
  }
  if (d.speed > kLengthCap) d.speed = kLengthCap;
  d.speed = d.speed / kSpeedDivisor;
  shotlost[0] = shotlost[1] = 0;
  shotSteps = 0;
  Timer1.setEnabled(true);
  practice.shotFired(*this, selected);
  selected = 0;
}
